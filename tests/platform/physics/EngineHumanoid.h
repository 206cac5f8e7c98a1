#pragma once

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "RawHumanoid.h"
#include "platform/core/Scene.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"

namespace tumble::test {

// The raw humanoid's thirteen parts (HumanoidSpecs) authored as scene data for the engine: a
// player object whose nested children Root/Body/... each carry a Rigidbody, a collider and a
// ConfigurableJoint to their parent part (the root's to the world, linear motion free).
class EngineHumanoid {
 public:
  static constexpr float kBalanceSpring = RawHumanoid::kBalanceSpring;
  static constexpr float kPoseSpring = RawHumanoid::kPoseSpring;
  static constexpr float kLimpSpring = RawHumanoid::kLimpSpring;

  // One humanoid standing at (x, 0, z), with standing drives.
  static nlohmann::json SceneObject(const std::string& name, float x, float z);
  // A static box whose top face is at y = 0, as RawWorld::AddGround makes.
  static nlohmann::json GroundObject(float halfSize);

  // Finds the parts of the humanoid called `name` in a loaded scene.
  EngineHumanoid(Scene& scene, const std::string& name);

  GameObject& player() const { return *player_; }
  Rigidbody& body(Part p) const { return *bodies_[Index(p)]; }
  ConfigurableJoint& joint(Part p) const { return *joints_[Index(p)]; }

  // Writes both drives of a part, damper 0 and no force limit, as game code does.
  void SetDrive(Part p, float spring);
  void SetStandingDrives();
  void SetLimpDrives();

  float RootHeight() const;
  float RootTiltDegrees() const;
  float StandingRootHeight() const { return HumanoidSpecs()[0].center.y(); }
  bool AllFinite() const;
  float TotalMass() const;

 private:
  static int Index(Part p) { return static_cast<int>(p); }

  GameObject* player_ = nullptr;
  std::array<Rigidbody*, kPartCount> bodies_{};
  std::array<ConfigurableJoint*, kPartCount> joints_{};
};

}  // namespace tumble::test
