#pragma once

#include <array>
#include <memory>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/DriveConstraint.h"

namespace tumble::test {

// The thirteen parts, in the order of the game's Wob_Parts.
enum class Part {
  Root, Body, Head,
  UpperRightArm, LowerRightArm, UpperLeftArm, LowerLeftArm,
  UpperRightLeg, LowerRightLeg, UpperLeftLeg, LowerLeftLeg,
  RightFoot, LeftFoot,
};
inline constexpr int kPartCount = 13;

// How one part is authored, in the standing pose: facing +z, y up, right at +x, the ground at
// y = 0 under the origin. Every part starts unrotated; capsules lie along y.
struct PartSpec {
  const char* name;
  int parent;  // index of the connected body, -1 for the world
  enum class Shape { Box, Capsule } shape;
  btVector3 size;  // box: half extents; capsule: (radius, cylinder height, 0)
  btScalar mass;   // kg
  btVector3 center;
  btVector3 anchor;         // joint position
  btVector3 axis;           // joint X, in the part's frame (= world, the part being unrotated)
  btVector3 secondaryAxis;  // joint Y
};

const std::array<PartSpec, kPartCount>& HumanoidSpecs();

// A 39 kg active ragdoll of 13 boxes and capsules, built into a world at (x, 0, z). Each part
// hangs on its parent with locked linear motion; the root hangs on the world with free linear
// motion, so its joint drives only its orientation (the balance drive). All targets are
// identity, i.e. the standing pose. Removes itself from the world when destroyed.
class RawHumanoid {
 public:
  static constexpr btScalar kBalanceSpring = 5000;
  static constexpr btScalar kPoseSpring = 500;
  static constexpr btScalar kLimpSpring = 25;

  RawHumanoid(btDiscreteDynamicsWorld& world, btScalar x, btScalar z);
  ~RawHumanoid();
  RawHumanoid(const RawHumanoid&) = delete;
  RawHumanoid& operator=(const RawHumanoid&) = delete;

  btRigidBody& body(Part p) { return *parts_[Index(p)].body; }
  const btRigidBody& body(Part p) const { return *parts_[Index(p)].body; }
  DriveConstraint& joint(Part p) { return *parts_[Index(p)].joint; }

  // X drive, then YZ drive, damper 0 and maximum force +infinity.
  void SetDrive(Part p, btScalar spring);
  void SetStandingDrives();  // root 5000, every other part 500
  void SetLimpDrives();      // every part 25

  // Moves every part by the same rigid transform (world frame) and stops it.
  void Teleport(const btTransform& move);

  btScalar RootHeight() const { return body(Part::Root).getCenterOfMassPosition().y(); }
  btScalar RootTiltDegrees() const;  // angle between the root's up axis and world up
  btScalar StandingRootHeight() const { return HumanoidSpecs()[0].center.y(); }
  bool AllFinite() const;
  btScalar TotalMass() const;

 private:
  static int Index(Part p) { return static_cast<int>(p); }

  struct PartBody {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<DriveConstraint> joint;
  };

  btDiscreteDynamicsWorld& world_;
  std::array<PartBody, kPartCount> parts_;
};

}  // namespace tumble::test
