#pragma once

#include <cmath>
#include <string>

#include "WobControllerProbe.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Transform.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/JointDrive.h"
#include "platform/physics/Rigidbody.h"
#include "ragdoll/WobController.h"
#include "support/Scenario.h"

// Helpers shared by the ragdoll tests: the lab scene's part paths, typed access to the
// controllers, and small measurements of a character's pose.
namespace tumble::test {

inline constexpr const char* kPlayerRoot = "Player/Root";
inline constexpr const char* kPlayerBody = "Player/Root/Body";
inline constexpr const char* kPlayerRightFoot = "Player/Root/UpperRightLeg/LowerRightLeg/RightFoot";
inline constexpr const char* kPlayerLeftFoot = "Player/Root/UpperLeftLeg/LowerLeftLeg/LeftFoot";

inline WobController& Controller(Scenario& s, const std::string& character = "Player") {
  return s.Get<WobController>(character);
}

inline Rigidbody& RootBody(Scenario& s, const std::string& character = "Player") {
  return s.Get<Rigidbody>(character + "/Root");
}

inline Transform& RootTransform(Scenario& s, const std::string& character = "Player") {
  return s.Object(character + "/Root").transform();
}

// Degrees between the root's up axis and world up.
inline float TiltDegrees(const Transform& t) {
  return std::acos(std::fmin(1.0f, std::fmax(-1.0f, t.up().y))) * 57.29578f;
}

inline Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z); }

// Degrees between two directions in the horizontal plane.
inline float FlatAngleDegrees(const Vector3& a, const Vector3& b) {
  const Vector3 fa = Vector3::Normalize(Flat(a));
  const Vector3 fb = Vector3::Normalize(Flat(b));
  return std::acos(std::fmin(1.0f, std::fmax(-1.0f, Vector3::Dot(fa, fb)))) * 57.29578f;
}

// Runs frames until `predicate` has held for `frames` frames in a row, or the time runs out.
template <class F>
bool RunUntilHeldFor(Scenario& s, float maxSeconds, int frames, F&& predicate) {
  int run = 0;
  return s.RunUntil(maxSeconds, [&] {
    run = predicate() ? run + 1 : 0;
    return run >= frames;
  });
}

// A drive no preset has, written into every joint of a character so a test can tell
// which joints an operation wrote.
inline JointDrive Marker() {
  JointDrive d;
  d.positionSpring = 123.0f;
  d.positionDamper = 7.0f;
  d.maximumForce = 99.0f;
  return d;
}

inline void MarkAllDrives(WobControllerProbe& probe) {
  for (int i = 0; i < WobController::kPartCount; ++i) {
    probe.Joint(i).angularXDrive = Marker();
    probe.Joint(i).angularYZDrive = Marker();
  }
}

inline bool DriveWasWritten(WobControllerProbe& probe, int index) {
  return !(probe.Joint(index).angularXDrive == Marker()) || !(probe.Joint(index).angularYZDrive == Marker());
}

}  // namespace tumble::test
