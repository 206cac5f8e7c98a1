/*
 * Turns the humanoid's part table into scene JSON, then drives and measures the same parts once
 * that scene is running. The two halves meet through names: PartObject nests the parts by parent,
 * and the constructor finds them again with the paths PartPath builds from the same table. So the
 * JSON from SceneObject has to be loaded into the scene before an EngineHumanoid is constructed on
 * it. After that, the drive setters and the measurements work through pointers cached by part
 * index.
 */
#include "EngineHumanoid.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/core/Mathf.h"

namespace tumble::test {

namespace {

nlohmann::json Vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// The path of part i below the player object: "Root/Body/Head".
std::string PartPath(int i) {
  const auto& specs = HumanoidSpecs();
  std::string path = specs[i].name;
  for (int p = specs[i].parent; p >= 0; p = specs[p].parent) path = std::string(specs[p].name) + "/" + path;
  return path;
}

// JSON has no number for infinity, so the unlimited force is written as a string.
nlohmann::json Drive(float spring) {
  return {{"positionSpring", spring}, {"positionDamper", 0}, {"maximumForce", "Infinity"}};
}

// Emits part i and, by recursion, the parts below it, scanning the whole table for those whose
// parent is i.
nlohmann::json PartObject(const std::string& player, int i) {
  const auto& specs = HumanoidSpecs();
  const PartSpec& s = specs[i];
  // Centres in the table share one space, while a nested object's position is relative to its
  // parent, hence the subtraction below.
  const btVector3 parentCenter = s.parent >= 0 ? specs[s.parent].center : btVector3(0, 0, 0);
  nlohmann::json collider;
  if (s.shape == PartSpec::Shape::Box) {
    collider = {{"type", "BoxCollider"}, {"size", Vec(s.size * 2)}};
  } else {
    // size.y() leaves out the round caps, so the full height adds a radius at each end: radius 0.1
    // and y 0.3 give 0.5.
    collider = {{"type", "CapsuleCollider"}, {"radius", s.size.x()}, {"height", s.size.y() + 2 * s.size.x()},
                {"direction", 1}};
  }
  collider["friction"] = 0.6;
  const bool root = s.parent < 0;
  const char* linear = root ? "Free" : "Locked";
  // connectedBody is a path starting with the player's name, so differently named humanoids in one
  // scene each link to their own parts.
  nlohmann::json joint = {
      {"type", "ConfigurableJoint"},
      {"connectedBody", root ? nlohmann::json(nullptr) : nlohmann::json(player + "/" + PartPath(s.parent))},
      {"anchor", Vec(s.anchor - s.center)},
      {"axis", Vec(s.axis)},
      {"secondaryAxis", Vec(s.secondaryAxis)},
      {"xMotion", linear},
      {"yMotion", linear},
      {"zMotion", linear},
      {"angularXDrive", Drive(root ? EngineHumanoid::kBalanceSpring : EngineHumanoid::kPoseSpring)},
      {"angularYZDrive", Drive(root ? EngineHumanoid::kBalanceSpring : EngineHumanoid::kPoseSpring)},
  };
  nlohmann::json children = nlohmann::json::array();
  for (int c = 0; c < kPartCount; ++c) {
    if (specs[c].parent == i) children.push_back(PartObject(player, c));
  }
  return {{"name", s.name},
          {"position", Vec(s.center - parentCenter)},
          {"components", {{{"type", "Rigidbody"}, {"mass", s.mass}}, collider, joint}},
          {"children", children}};
}

}  // namespace

nlohmann::json EngineHumanoid::SceneObject(const std::string& name, float x, float z) {
  return {{"name", name}, {"position", {x, 0, z}}, {"children", {PartObject(name, 0)}}};
}

// Centred at y = -1 and 2 high, the box reaches up to -1 + 1 = 0.
nlohmann::json EngineHumanoid::GroundObject(float halfSize) {
  return {{"name", "Ground"},
          {"position", {0, -1, 0}},
          {"components", {{{"type", "BoxCollider"}, {"size", {2 * halfSize, 2, 2 * halfSize}}, {"friction", 1}}}}};
}

// Keeps plain pointers into the scene, which must therefore outlive this object.
EngineHumanoid::EngineHumanoid(Scene& scene, const std::string& name) : player_(scene.Find(name)) {
  if (player_ == nullptr) throw std::runtime_error("no humanoid '" + name + "'");
  for (int i = 0; i < kPartCount; ++i) {
    Transform* t = player_->transform().Find(PartPath(i));
    if (t == nullptr) throw std::runtime_error("humanoid '" + name + "' has no part " + PartPath(i));
    bodies_[i] = t->gameObject().GetComponent<Rigidbody>();
    joints_[i] = t->gameObject().GetComponent<ConfigurableJoint>();
  }
}

void EngineHumanoid::SetDrive(Part p, float spring) {
  ConfigurableJoint& j = joint(p);
  j.angularXDrive = JointDrive{spring, 0, Mathf::kInfinity};
  j.angularYZDrive = JointDrive{spring, 0, Mathf::kInfinity};
}

void EngineHumanoid::SetStandingDrives() {
  // Part 0 is the root, which gets the balance spring, as in the authored joints.
  for (int i = 0; i < kPartCount; ++i) SetDrive(static_cast<Part>(i), i == 0 ? kBalanceSpring : kPoseSpring);
}

void EngineHumanoid::SetLimpDrives() {
  for (int i = 0; i < kPartCount; ++i) SetDrive(static_cast<Part>(i), kLimpSpring);
}

float EngineHumanoid::RootHeight() const { return body(Part::Root).worldCenterOfMass().y; }

float EngineHumanoid::RootTiltDegrees() const {
  const Vector3 up = body(Part::Root).rotation() * Vector3::Up();
  // up.y is the cosine of the tilt, so 0 gives 90 degrees. Rounding can push it just past 1, where
  // acos would return NaN, hence the clamp.
  return std::acos(Mathf::Clamp(up.y, -1, 1)) * Mathf::kRad2Deg;
}

bool EngineHumanoid::AllFinite() const {
  for (const Rigidbody* b : bodies_) {
    const Vector3 p = b->position();
    const Vector3 v = b->velocity();
    const Quaternion q = b->rotation();
    for (float c : {p.x, p.y, p.z, v.x, v.y, v.z, q.x, q.y, q.z, q.w}) {
      if (!std::isfinite(c)) return false;
    }
  }
  return true;
}

float EngineHumanoid::TotalMass() const {
  float m = 0;
  for (const Rigidbody* b : bodies_) m += b->mass;
  return m;
}

}  // namespace tumble::test
