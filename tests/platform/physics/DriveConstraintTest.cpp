// DriveConstraint on raw Bullet: target semantics, axes, force bound and stability.

#include "platform/physics/DriveConstraint.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RawWorld.h"

namespace tumble::test {
namespace {

using Motion = DriveConstraint::LinearMotion;
using Drive = DriveConstraint::Drive;

constexpr btScalar kInf = SIMD_INFINITY;
constexpr int kStepsPerSecond = 50;

btQuaternion AxisAngle(btVector3 axis, btScalar degrees) {
  return btQuaternion(axis.normalized(), btRadians(degrees));
}

btVector3 Imag(const btQuaternion& q) { return btVector3(q.x(), q.y(), q.z()); }

// Angle in degrees of the rotation that takes a to b.
btScalar DegreesBetween(const btQuaternion& a, const btQuaternion& b) {
  const btQuaternion d = a.inverse() * b;
  return btDegrees(2 * btAtan2(Imag(d).length(), btFabs(d.w())));
}

btQuaternion Rotation(const btRigidBody& body) { return body.getOrientation(); }

btMatrix3x3 Basis(const btQuaternion& q) { return btMatrix3x3(q); }

// Twist about X of q = swing · twist, and the Y and Z parts of the rotation angle for rotations
// about one axis.
btScalar AxisDegrees(btQuaternion q, int axis) {
  if (q.w() < 0) q = -q;
  return btDegrees(2 * btAtan2(Imag(q)[axis], q.w()));
}

bool Finite(const btRigidBody& b) {
  const btVector3 p = b.getCenterOfMassPosition();
  const btVector3 w = b.getAngularVelocity();
  const btQuaternion q = b.getOrientation();
  for (btScalar c : {p.x(), p.y(), p.z(), w.x(), w.y(), w.z(), q.x(), q.y(), q.z(), q.w()}) {
    if (!std::isfinite(c)) return false;
  }
  return true;
}

btRigidBody* AddBox(RawWorld& w, btScalar mass, const btVector3& halfExtents, const btQuaternion& rotation,
                    const btVector3& position = btVector3(0, 2, 0)) {
  return w.AddBody(std::make_unique<btBoxShape>(halfExtents), mass, btTransform(rotation, position));
}

// A joint to the world; frameInA is B's joint frame as it stands now, as the engine sets it.
DriveConstraint* AnchorToWorld(RawWorld& w, btRigidBody& b, const btQuaternion& jointToB, const btVector3& anchorInB,
                               const DriveConstraint::LinearMotions& linear = DriveConstraint::kAllLocked) {
  const btTransform frameInB(jointToB, anchorInB);
  const btTransform frameInA = b.getCenterOfMassTransform() * frameInB;
  return w.AddConstraint(
      std::make_unique<DriveConstraint>(btTypedConstraint::getFixedBody(), b, frameInA, frameInB, linear));
}

DriveConstraint* Connect(RawWorld& w, btRigidBody& a, btRigidBody& b, const btQuaternion& jointToB,
                         const btVector3& anchorInB) {
  const btTransform frameInB(jointToB, anchorInB);
  const btTransform frameInA = a.getCenterOfMassTransform().inverse() * b.getCenterOfMassTransform() * frameInB;
  return w.AddConstraint(std::make_unique<DriveConstraint>(a, b, frameInA, frameInB));
}

void SetDrives(DriveConstraint& j, btScalar spring, btScalar damper = 0, btScalar maxForce = kInf) {
  j.SetAngularXDrive(spring, damper, maxForce);
  j.SetAngularYZDrive(spring, damper, maxForce);
}

// --- Reaching and holding a target ---------------------------------------------------------

class ReachTarget : public ::testing::TestWithParam<btScalar> {};  // the damper

TEST_P(ReachTarget, SingleBodyReachesTargetWithinASecondAndHoldsIt) {
  RawWorld w;
  btRigidBody* b = AddBox(w, 2, {0.2f, 0.1f, 0.3f}, btQuaternion::getIdentity());
  DriveConstraint* j = AnchorToWorld(w, *b, btQuaternion::getIdentity(), btVector3(0, 0, 0));
  SetDrives(*j, 500, GetParam());
  const btQuaternion target = AxisAngle({1, 1, 0}, 60);
  j->SetTargetRotation(target);
  const btQuaternion expected = target.inverse();  // R0 = J = identity

  w.Step(kStepsPerSecond);  // settle time: 1 s
  for (int i = 0; i < 4 * kStepsPerSecond; ++i) {
    ASSERT_LT(DegreesBetween(Rotation(*b), expected), 1.0) << "t=" << w.time();
    w.Step();
  }
}

INSTANTIATE_TEST_SUITE_P(Damper, ReachTarget, ::testing::Values(btScalar(0), btScalar(10)),
                         [](const ::testing::TestParamInfo<btScalar>& info) {
                           return info.param == 0 ? std::string("None") : "Of" + std::to_string(int(info.param));
                         });

// --- Stability of a stiff spring with no damper ----------------------------------------------

struct StiffCase {
  const char* name;
  btScalar mass;
  btVector3 halfExtents;
};

class StiffSpring : public ::testing::TestWithParam<StiffCase> {};

// A pendulum hanging 0.25 m below its anchor, driven 30° off its rest pose with spring 5000 and
// damper 0, without the engine's drag or speed cap: stays finite, at the target, and still.
TEST_P(StiffSpring, StaysStableAndBoundedForSixtySeconds) {
  RawWorld w;
  w.SetMaxAngularSpeed(0);
  btRigidBody* b = AddBox(w, GetParam().mass, GetParam().halfExtents, btQuaternion::getIdentity());
  b->setDamping(0, 0);
  DriveConstraint* j = AnchorToWorld(w, *b, AxisAngle({0, 0, 1}, 90), btVector3(0, 0.25f, 0));
  SetDrives(*j, 5000);
  j->SetTargetRotation(AxisAngle({0.3f, 1, 0.2f}, 30));
  const btQuaternion expected = j->startRotation() * j->frameInB().getRotation() * j->targetRotation().inverse() *
                                j->frameInB().getRotation().inverse();
  const btVector3 anchor = j->frameInA().getOrigin();

  btScalar maxSpin = 0, maxError = 0, maxDrift = 0;
  for (int i = 0; i < 60 * kStepsPerSecond; ++i) {
    w.Step();
    ASSERT_TRUE(Finite(*b)) << "t=" << w.time();
    if (w.time() < 1) continue;
    maxSpin = std::max(maxSpin, b->getAngularVelocity().length());
    maxError = std::max(maxError, DegreesBetween(Rotation(*b), expected));
    maxDrift = std::max(maxDrift, (b->getCenterOfMassTransform() * j->frameInB().getOrigin() - anchor).length());
  }
  EXPECT_LT(maxError, 1.0);
  EXPECT_LT(maxSpin, 0.1);
  EXPECT_LT(maxDrift, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Bodies, StiffSpring,
                         ::testing::Values(StiffCase{"LightForearm", 1, {0.05f, 0.15f, 0.05f}},
                                           StiffCase{"LightCube", 1, {0.2f, 0.2f, 0.2f}},
                                           StiffCase{"HeavyUpright", 5, {0.1f, 0.2f, 0.1f}},
                                           StiffCase{"HeavyFlat", 5, {0.3f, 0.1f, 0.3f}}),
                         [](const ::testing::TestParamInfo<StiffCase>& info) { return std::string(info.param.name); });

// A 1 kg part on a 5 kg part on the world, both at spring 5000, damper 0.
TEST(DriveConstraint, StiffChainOfLightAndHeavyPartStaysStable) {
  RawWorld w;
  w.SetMaxAngularSpeed(0);
  btRigidBody* upper = AddBox(w, 5, {0.1f, 0.2f, 0.1f}, btQuaternion::getIdentity(), {0, 2, 0});
  btRigidBody* lower = AddBox(w, 1, {0.04f, 0.15f, 0.04f}, btQuaternion::getIdentity(), {0, 1.62f, 0});
  upper->setDamping(0, 0);
  lower->setDamping(0, 0);
  DriveConstraint* shoulder = AnchorToWorld(w, *upper, btQuaternion::getIdentity(), btVector3(0, 0.22f, 0));
  DriveConstraint* elbow = Connect(w, *upper, *lower, btQuaternion::getIdentity(), btVector3(0, 0.17f, 0));
  SetDrives(*shoulder, 5000);
  SetDrives(*elbow, 5000);
  shoulder->SetTargetRotation(AxisAngle({1, 0, 0}, 70));
  elbow->SetTargetRotation(AxisAngle({0, 0, 1}, -80));

  for (int i = 0; i < 60 * kStepsPerSecond; ++i) {
    w.Step();
    ASSERT_TRUE(Finite(*upper) && Finite(*lower)) << "t=" << w.time();
    if (w.time() > 1) {
      ASSERT_LT(lower->getAngularVelocity().length(), 0.5) << "t=" << w.time();
      ASSERT_LT(DegreesBetween(shoulder->jointRotation(), shoulder->targetRotation().inverse()), 2.0);
      ASSERT_LT(DegreesBetween(elbow->jointRotation(), elbow->targetRotation().inverse()), 2.0);
    }
  }
}

// Across the switch between the soft row and the explicit one (masses 0.5–20 kg, sizes 6 cm–1 m,
// springs 5–100000, damper 0 and 5), without drag or speed cap: never NaN, and the motion
// never grows. (In the explicit regime with damper 0 it rings on, as an undamped spring does.)
TEST(DriveConstraint, StableAcrossStiffnessAndInertia) {
  int cases = 0;
  for (btScalar mass : {0.5f, 3.0f, 20.0f}) {
    for (btScalar size : {0.03f, 0.2f, 0.5f}) {
      for (btScalar spring : {5.0f, 25.0f, 100.0f, 500.0f, 5000.0f, 100000.0f}) {
        for (btScalar damper : {0.0f, 5.0f}) {
          SCOPED_TRACE(::testing::Message() << "mass " << mass << " size " << size << " spring " << spring
                                            << " damper " << damper);
          RawWorld w;
          w.SetMaxAngularSpeed(0);
          btRigidBody* b = AddBox(w, mass, {size, 2 * size, size}, btQuaternion::getIdentity());
          b->setDamping(0, 0);
          DriveConstraint* j = AnchorToWorld(w, *b, btQuaternion::getIdentity(), btVector3(0, 2 * size, 0));
          SetDrives(*j, spring, damper);
          j->SetTargetRotation(AxisAngle({1, 0.3f, 0.2f}, 50));
          btScalar early = 0, late = 0;
          for (int i = 0; i < 500; ++i) {
            w.Step();
            ASSERT_TRUE(Finite(*b)) << "step " << i;
            btScalar& m = i < 400 ? early : late;
            m = std::max(m, b->getAngularVelocity().length());
          }
          EXPECT_LE(late, 1.1f * early + 0.01f);
          ++cases;
        }
      }
    }
  }
  EXPECT_EQ(cases, 108);
}

// --- Target semantics ------------------------------------------------------------------------

// A rotated static parent, a rotated child, rotated joint frames that differ on the two sides:
// the identity target keeps A⁻¹·B at its start value R0.
TEST(DriveConstraintTarget, IdentityHoldsStartPoseWithRotatedBodiesAndFrames) {
  RawWorld w;
  const btQuaternion ra = AxisAngle({1, 2, 3}, 40);
  const btQuaternion rb = AxisAngle({-2, 1, 0.5f}, 75);
  btRigidBody* a = AddBox(w, 0, {0.2f, 0.2f, 0.2f}, ra, {0, 2, 0});
  btRigidBody* b = AddBox(w, 2, {0.1f, 0.25f, 0.1f}, rb, {0.1f, 1.6f, 0.2f});
  const btTransform frameInB(AxisAngle({0, 1, 1}, 50), btVector3(0, 0.3f, 0));
  const btTransform frameInA(AxisAngle({1, 0, 0}, -20), a->getCenterOfMassTransform().inverse() *
                                                            b->getCenterOfMassTransform() * frameInB.getOrigin());
  DriveConstraint* j = w.AddConstraint(std::make_unique<DriveConstraint>(*a, *b, frameInA, frameInB));
  SetDrives(*j, 5000);
  const btQuaternion r0 = ra.inverse() * rb;
  EXPECT_LT(DegreesBetween(j->startRotation(), r0), 0.01);

  // Knock it off the pose first: it must come back.
  b->setAngularVelocity(btVector3(3, -2, 1));
  w.Step(kStepsPerSecond / 2);
  for (int i = 0; i < 3 * kStepsPerSecond; ++i) {
    w.Step();
    ASSERT_LT(DegreesBetween(Rotation(*a).inverse() * Rotation(*b), r0), 0.5) << "t=" << w.time();
  }
}

// World joint, identity frames, B starting unrotated: target inverse(L) turns B to L.
TEST(DriveConstraintTarget, InverseOfLTurnsWorldAnchoredBodyToWorldRotationL) {
  RawWorld w;
  btRigidBody* b = AddBox(w, 3, {0.2f, 0.1f, 0.15f}, btQuaternion::getIdentity());
  DriveConstraint* j = AnchorToWorld(w, *b, btQuaternion::getIdentity(), btVector3(0, 0, 0), DriveConstraint::kAllFree);
  b->setGravity(btVector3(0, 0, 0));  // free linear motion: keep it from falling away
  SetDrives(*j, 5000);
  for (const btQuaternion& l : {AxisAngle({0.3f, 1, 0.5f}, 70), AxisAngle({1, 0, 0}, -90), AxisAngle({0, 1, 0}, 170)}) {
    j->SetTargetRotation(l.inverse());
    w.Step(2 * kStepsPerSecond);
    EXPECT_LT(DegreesBetween(Rotation(*b), l), 0.5);
  }
}

// The general form: with a driven, moving parent and rotated frames, A⁻¹·B goes to
// R0 · J · target⁻¹ · J⁻¹.
TEST(DriveConstraintTarget, RelativeRotationGoesToStartTimesJointSpaceTargetInverse) {
  RawWorld w(btVector3(0, 0, 0));
  btRigidBody* a = AddBox(w, 4, {0.15f, 0.2f, 0.1f}, AxisAngle({0, 0, 1}, 30), {0, 2, 0});
  btRigidBody* b = AddBox(w, 1.5f, {0.05f, 0.2f, 0.05f}, AxisAngle({1, 1, 0}, -45), {0, 1.6f, 0});
  DriveConstraint* root = AnchorToWorld(w, *a, btQuaternion::getIdentity(), btVector3(0, 0, 0));
  const btQuaternion jointToB = AxisAngle({1, -1, 2}, 65);
  DriveConstraint* j = Connect(w, *a, *b, jointToB, btVector3(0, 0.2f, 0));
  SetDrives(*root, 5000);
  SetDrives(*j, 2000);
  const btQuaternion r0 = Rotation(*a).inverse() * Rotation(*b);
  const btQuaternion target = AxisAngle({0.2f, 1, -0.4f}, 55);
  j->SetTargetRotation(target);
  root->SetTargetRotation(AxisAngle({0, 1, 0}, 40));  // the parent moves too
  w.Step(2 * kStepsPerSecond);
  const btQuaternion expected = r0 * jointToB * target.inverse() * jointToB.inverse();
  EXPECT_LT(DegreesBetween(Rotation(*a).inverse() * Rotation(*b), expected), 0.5);
  EXPECT_LT(DegreesBetween(j->jointRotation(), target.inverse()), 0.5);
}

TEST(DriveConstraintTarget, UnnormalisedTargetActsLikeItsNormalisedForm) {
  const btQuaternion unit = AxisAngle({1, 0.5f, -0.3f}, 80);
  btQuaternion results[2];
  for (int k = 0; k < 2; ++k) {
    RawWorld w;
    btRigidBody* b = AddBox(w, 2, {0.2f, 0.1f, 0.1f}, btQuaternion::getIdentity());
    DriveConstraint* j = AnchorToWorld(w, *b, AxisAngle({0, 1, 0}, 30), btVector3(0, 0.1f, 0));
    SetDrives(*j, 800);
    j->SetTargetRotation(k == 0 ? unit : unit * btScalar(3.7));
    EXPECT_NEAR(j->targetRotation().length(), 1, 1e-6);
    EXPECT_LT(DegreesBetween(j->targetRotation(), unit), 1e-3);
    w.Step(kStepsPerSecond);
    results[k] = Rotation(*b);
  }
  EXPECT_LT(DegreesBetween(results[0], results[1]), 0.01);
  EXPECT_GT(DegreesBetween(results[0], btQuaternion::getIdentity()), 60);  // it did turn
}

TEST(DriveConstraintTarget, ZeroQuaternionCountsAsIdentity) {
  RawWorld w;
  const btQuaternion start = AxisAngle({0, 1, 1}, 35);
  btRigidBody* b = AddBox(w, 2, {0.2f, 0.1f, 0.1f}, start);
  DriveConstraint* j = AnchorToWorld(w, *b, AxisAngle({1, 0, 0}, 20), btVector3(0, 0.1f, 0));
  SetDrives(*j, 800);
  j->SetTargetRotation(AxisAngle({1, 0, 0}, 90));
  w.Step(kStepsPerSecond);
  ASSERT_GT(DegreesBetween(Rotation(*b), start), 80);

  j->SetTargetRotation(btQuaternion(0, 0, 0, 0));
  EXPECT_EQ(j->targetRotation(), btQuaternion::getIdentity());
  w.Step(kStepsPerSecond);
  EXPECT_LT(DegreesBetween(Rotation(*b), start), 0.5);
}

// --- Which drive acts on which axis --------------------------------------------------------

// Joint X is B's local y here (a 120° turn about (1,1,1) takes x to y, y to z, z to x), so
// the axis mapping is exercised. The anchor is at the centre of mass, so gravity adds no
// torque. Only one of the two drives has a spring. (No steady load here: a load about a fixed
// axis against a twist spring with free swing is a follower-load flutter, unstable in exact
// physics too.)
struct AxisCase {
  const char* name;
  bool xDriveOn;   // else only the YZ drive has a spring
  int jointAxis;   // 0 = joint X (twist), 1 = joint Y, 2 = joint Z (swing)
};

class DriveAxes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(DriveAxes, EachDriveHoldsOnlyItsOwnAxes) {
  const AxisCase c = GetParam();
  const bool held = (c.jointAxis == 0) == c.xDriveOn;
  RawWorld w;
  btRigidBody* b = AddBox(w, 2, {0.1f, 0.15f, 0.25f}, btQuaternion::getIdentity());
  const btQuaternion jointToB(btVector3(1, 1, 1).normalized(), btRadians(120));
  DriveConstraint* j = AnchorToWorld(w, *b, jointToB, btVector3(0, 0, 0));
  j->SetAngularXDrive(c.xDriveOn ? 500 : 0, 0, kInf);
  j->SetAngularYZDrive(c.xDriveOn ? 0 : 500, 0, kInf);
  btVector3 unit(0, 0, 0);
  unit[c.jointAxis] = 1;
  const btVector3 worldAxis = Basis(jointToB) * unit;  // B starts unrotated
  EXPECT_GT(btFabs(worldAxis[(c.jointAxis + 1) % 3]), 0.999);  // joint X is B's y, and so on

  // A target about this axis is reached only by the drive that owns the axis.
  const btQuaternion target = AxisAngle(unit, 45);
  j->SetTargetRotation(target);
  w.Step(kStepsPerSecond);
  EXPECT_LT(DegreesBetween(j->jointRotation(), held ? target.inverse() : btQuaternion::getIdentity()), 1.0);

  // A kick about this axis is undone only by the drive that owns it; else it keeps turning,
  // about this axis alone.
  j->SetTargetRotation(btQuaternion::getIdentity());
  w.Step(kStepsPerSecond);
  b->setAngularVelocity(Basis(Rotation(*b)) * (Basis(jointToB) * unit) * 2);
  w.Step(kStepsPerSecond / 2);
  const btQuaternion pose = j->jointRotation();
  const btVector3 dir = Imag(pose);
  if (held) {
    EXPECT_LT(DegreesBetween(pose, btQuaternion::getIdentity()), 1.0);
  } else {
    EXPECT_GT(DegreesBetween(pose, btQuaternion::getIdentity()), 50);  // 2 rad/s for 0.5 s
    EXPECT_GT(btFabs(dir.normalized()[c.jointAxis]), 0.999);
  }
}

INSTANTIATE_TEST_SUITE_P(Axes, DriveAxes,
                         ::testing::Values(AxisCase{"XDriveOnTwist", true, 0}, AxisCase{"XDriveOnSwingY", true, 1},
                                           AxisCase{"XDriveOnSwingZ", true, 2}, AxisCase{"YZDriveOnTwist", false, 0},
                                           AxisCase{"YZDriveOnSwingY", false, 1},
                                           AxisCase{"YZDriveOnSwingZ", false, 2}),
                         [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

// With swing left free and well away from zero, the X drive still holds the twist.
TEST(DriveConstraint, TwistIsHeldWhileFreeSwingIsLarge) {
  RawWorld w(btVector3(0, 0, 0));
  btRigidBody* b = AddBox(w, 2, {0.25f, 0.1f, 0.1f}, btQuaternion::getIdentity());
  DriveConstraint* j = AnchorToWorld(w, *b, btQuaternion::getIdentity(), btVector3(0, 0, 0));
  j->SetAngularXDrive(500, 0, kInf);
  j->SetAngularYZDrive(0, 0, kInf);
  const btQuaternion twist = AxisAngle({1, 0, 0}, 40);
  j->SetTargetRotation(twist.inverse());
  w.Step(kStepsPerSecond / 2);
  // Swing the body 100° about world z, about which nothing holds it.
  b->setAngularVelocity(btVector3(0, 0, btRadians(100)));
  w.Step(kStepsPerSecond);
  b->setAngularVelocity(btVector3(0, 0, 0));
  w.Step(kStepsPerSecond);
  // Pose = swing · twist; the twist part of the joint rotation is the 40° asked for.
  const btQuaternion pose = j->jointRotation();
  const btScalar twistDegrees = AxisDegrees(pose, 0);
  const btVector3 bodyX = Basis(Rotation(*b)).getColumn(0);
  EXPECT_NEAR(twistDegrees, 40, 1.0);
  EXPECT_GT(btDegrees(btAcos(btClamped(bodyX.x(), btScalar(-1), btScalar(1)))), 60);  // still swung
}

// --- Maximum force --------------------------------------------------------------------------

// A spring of 5000 under a 50 N·m load: holds at τ/k when its force is unbounded or bounded
// above the load, gives way when bounded below it; the torque it applies never exceeds the
// bound.
struct ForceCase {
  const char* name;
  btScalar maxForce;
  bool holds;
};

class MaxForce : public ::testing::TestWithParam<ForceCase> {};

TEST_P(MaxForce, BoundsTheDriveTorque) {
  RawWorld w(btVector3(0, 0, 0));
  btRigidBody* b = AddBox(w, 2, {0.1f, 0.2f, 0.1f}, btQuaternion::getIdentity());
  DriveConstraint* j = AnchorToWorld(w, *b, btQuaternion::getIdentity(), btVector3(0, 0, 0));
  SetDrives(*j, 5000, 0, GetParam().maxForce);
  btJointFeedback feedback;
  j->setJointFeedback(&feedback);
  j->enableFeedback(true);
  const btVector3 load(0, 0, 50);

  btScalar maxDriveTorque = 0, maxTurned = 0;
  for (int i = 0; i < kStepsPerSecond; ++i) {
    b->applyTorque(load);
    w.Step();
    maxDriveTorque = std::max(maxDriveTorque, feedback.m_appliedTorqueBodyB.length());
    maxTurned = std::max(maxTurned, DegreesBetween(Rotation(*b), btQuaternion::getIdentity()));
  }
  if (GetParam().holds) {
    EXPECT_NEAR(maxTurned, btDegrees(50.0f / 5000), 0.1);
  } else {
    EXPECT_GT(maxTurned, 90);
  }
  if (std::isfinite(GetParam().maxForce)) {
    EXPECT_LE(maxDriveTorque, GetParam().maxForce * 1.0001f);
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, MaxForce,
                         ::testing::Values(ForceCase{"UnboundedHolds", kInf, true},
                                           ForceCase{"AboveTheLoadHolds", 100, true},
                                           ForceCase{"BelowTheLoadGivesWay", 10, false}),
                         [](const ::testing::TestParamInfo<ForceCase>& info) { return std::string(info.param.name); });

// --- Static deflection ----------------------------------------------------------------------

struct DeflectionCase {
  const char* name;
  btScalar spring;
  btScalar torque;
  int axis;  // joint axis loaded: 0 twist (X drive), 1 or 2 swing (YZ drive)
  btScalar damper;  // the weak spring is explicit and would ring for long without one
};

class StaticDeflection : public ::testing::TestWithParam<DeflectionCase> {};

TEST_P(StaticDeflection, SettlesAtTorqueOverSpring) {
  const DeflectionCase c = GetParam();
  RawWorld w;
  btRigidBody* b = AddBox(w, 2, {0.1f, 0.2f, 0.15f}, AxisAngle({1, 2, 0}, 25));
  DriveConstraint* j = AnchorToWorld(w, *b, AxisAngle({0, 1, 0}, -35), btVector3(0, 0, 0));
  SetDrives(*j, c.spring, c.damper);
  const btVector3 torque = Basis(Rotation(*b) * j->frameInB().getRotation()).getColumn(c.axis) * c.torque;
  for (int i = 0; i < 5 * kStepsPerSecond; ++i) {
    b->applyTorque(torque);
    w.Step();
  }
  const btScalar expected = c.torque / c.spring;
  const btScalar angle = j->jointRotation().getAngleShortestPath();
  EXPECT_NEAR(angle, expected, 0.1f * expected);
}

INSTANTIATE_TEST_SUITE_P(Loads, StaticDeflection,
                         ::testing::Values(DeflectionCase{"WeakSwingY", 25, 5, 1, 2},
                                           DeflectionCase{"MediumTwist", 500, 100, 0, 0},
                                           DeflectionCase{"MediumSwingZ", 500, 100, 2, 0},
                                           DeflectionCase{"StiffSwingY", 5000, 1000, 1, 0},
                                           DeflectionCase{"StiffTwist", 5000, 1000, 0, 0}),
                         [](const ::testing::TestParamInfo<DeflectionCase>& info) { return std::string(info.param.name); });

// --- Limits and input hygiene -----------------------------------------------------------------

struct LimitCase {
  const char* name;
  btVector3 torque;  // world = joint axes here
  btScalar expectedTwist, expectedSwingY;
};

class AngularLimits : public ::testing::TestWithParam<LimitCase> {};

// Twist limited to [−20°, 30°], swing Y to [−10°, 15°], swing Z locked; no drives. A 20 N·m
// push drives the joint into one limit (and against the lock) and it stops there.
TEST_P(AngularLimits, StopAtTheLimitAndHoldTheLock) {
  const LimitCase c = GetParam();
  RawWorld w(btVector3(0, 0, 0));
  btRigidBody* b = AddBox(w, 2, {0.1f, 0.2f, 0.15f}, btQuaternion::getIdentity());
  DriveConstraint::AngularLimits limits;
  limits.twist = {DriveConstraint::AngularMotion::Limited, btRadians(30), btRadians(-20)};  // swapped on purpose
  limits.swingY = {DriveConstraint::AngularMotion::Limited, btRadians(-10), btRadians(15)};
  limits.swingZ = {DriveConstraint::AngularMotion::Locked, 0, 0};
  DriveConstraint* j = w.AddConstraint(std::make_unique<DriveConstraint>(
      btTypedConstraint::getFixedBody(), *b, b->getCenterOfMassTransform(), btTransform::getIdentity(),
      DriveConstraint::kAllLocked, limits));
  EXPECT_LT(j->angularLimits().twist.low, j->angularLimits().twist.high);

  btScalar maxTwist = 0, maxSwingY = 0;
  for (int i = 0; i < kStepsPerSecond; ++i) {
    b->applyTorque(c.torque + btVector3(0, 0, 20));  // z is locked: this must do nothing
    w.Step();
    const btQuaternion q = j->jointRotation();
    maxTwist = std::max(maxTwist, btFabs(AxisDegrees(q, 0)));
    maxSwingY = std::max(maxSwingY, btFabs(AxisDegrees(q, 1)));
    ASSERT_LT(btFabs(AxisDegrees(q, 2)), 0.5) << "t=" << w.time();
  }
  const btQuaternion q = j->jointRotation();
  EXPECT_NEAR(AxisDegrees(q, 0), c.expectedTwist, 1.0);
  EXPECT_NEAR(AxisDegrees(q, 1), c.expectedSwingY, 1.0);
  EXPECT_LT(maxTwist, btFabs(c.expectedTwist) + 2);  // no overshoot past the limit
  EXPECT_LT(maxSwingY, btFabs(c.expectedSwingY) + 2);
}

INSTANTIATE_TEST_SUITE_P(Pushes, AngularLimits,
                         ::testing::Values(LimitCase{"TwistUp", {20, 0, 0}, 30, 0}, LimitCase{"TwistDown", {-20, 0, 0}, -20, 0},
                                           LimitCase{"SwingUp", {0, 20, 0}, 0, 15},
                                           LimitCase{"SwingDown", {0, -20, 0}, 0, -10}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// Where getInfo2 writes: rows of rowFloats floats, each field at its offset in a row.
struct RowOffsets {
  int j1Linear, j1Angular, j2Linear, j2Angular, error, cfm, lower, upper;
};

btTypedConstraint::btConstraintInfo2 Info2(btScalar* rows, int rowFloats, const RowOffsets& at, btScalar fps,
                                           btScalar erp) {
  btTypedConstraint::btConstraintInfo2 info2{};
  info2.fps = fps;
  info2.erp = erp;
  info2.rowskip = rowFloats;
  info2.m_J1linearAxis = rows + at.j1Linear;
  info2.m_J1angularAxis = rows + at.j1Angular;
  info2.m_J2linearAxis = rows + at.j2Linear;
  info2.m_J2angularAxis = rows + at.j2Angular;
  info2.m_constraintError = rows + at.error;
  info2.cfm = rows + at.cfm;
  info2.m_lowerLimit = rows + at.lower;
  info2.m_upperLimit = rows + at.upper;
  return info2;
}

// getInfo1 counts the rows from the settings alone; getInfo2 must then write exactly that
// many, in any pose: a row too many would run past the solver's buffer, one too few leaves a
// row unset. Every mix of linear locks, angular motions and active drives, in a turned pose.
TEST(DriveConstraintRows, GetInfo2WritesExactlyTheRowsGetInfo1Counts) {
  using AM = DriveConstraint::AngularMotion;
  RawWorld w(btVector3(0, 0, 0));
  btRigidBody* a = AddBox(w, 1, {0.1f, 0.2f, 0.1f}, btQuaternion::getIdentity());
  btRigidBody* b = AddBox(w, 2, {0.1f, 0.2f, 0.15f}, AxisAngle({1, 2, 3}, 20), btVector3(0, 2.4f, 0));
  const btTransform frameInB(AxisAngle({0, 1, 1}, 30), btVector3(0, -0.2f, 0));
  const btTransform frameInA = a->getCenterOfMassTransform().inverse() * b->getCenterOfMassTransform() * frameInB;
  const DriveConstraint::LinearMotions linears[] = {
      DriveConstraint::kAllLocked, DriveConstraint::kAllFree, {Motion::Free, Motion::Locked, Motion::Free}};
  const AM motions[] = {AM::Free, AM::Limited, AM::Locked};
  constexpr int kRowFloats = 20;
  constexpr btScalar kUnset = 12345;
  for (const auto& linear : linears) {
    for (AM twist : motions) {
      for (AM swing : motions) {
        for (int drives = 0; drives < 4; ++drives) {
          DriveConstraint j(*a, *b, frameInA, frameInB, linear,
                            {{twist, -0.2f, 0.3f}, {swing, -0.1f, 0.1f}, {AM::Free, 0, 0}});
          j.SetAngularXDrive(drives & 1 ? 300 : 0, 0, kInf);
          j.SetAngularYZDrive(drives & 2 ? 300 : 0, 1, 50);
          // Turn B after the start pose was taken, so that limits and drives all have an error.
          b->getWorldTransform().setRotation(AxisAngle({3, 1, 2}, 50));
          btTypedConstraint::btConstraintInfo1 info1;
          j.getInfo1(&info1);
          std::vector<btScalar> rows(static_cast<size_t>(info1.m_numConstraintRows + 1) * kRowFloats, kUnset);
          btTypedConstraint::btConstraintInfo2 info2 =
              Info2(rows.data(), kRowFloats, {0, 3, 6, 9, 12, 13, 14, 15}, 50, btScalar(0.5));
          j.getInfo2(&info2);
          b->getWorldTransform().setRotation(AxisAngle({1, 2, 3}, 20));
          for (int r = 0; r < info1.m_numConstraintRows; ++r) {
            const btScalar* row = &rows[static_cast<size_t>(r) * kRowFloats];
            EXPECT_NE(row[12], kUnset) << "row " << r << " has no error term";
            EXPECT_TRUE(row[0] != kUnset || row[3] != kUnset) << "row " << r << " has no axis";
          }
          const btScalar* past = &rows[static_cast<size_t>(info1.m_numConstraintRows) * kRowFloats];
          for (int k = 0; k < kRowFloats; ++k) ASSERT_EQ(past[k], kUnset) << "a row past the count was written";
        }
      }
    }
  }
}

// Everything locked (a fixed joint): a box on a tilted box that lands on an edge and tips
// over keeps its place and turn relative to it.
TEST(DriveConstraintLimits, AllLockedHoldsTheRelativePoseThroughALanding) {
  RawWorld w;
  w.AddGround();
  const btQuaternion tilt = AxisAngle({0, 0, 1}, 10);
  btRigidBody* base = AddBox(w, 1, {0.5f, 0.5f, 0.5f}, tilt, {5, 0.5f, 0});
  btRigidBody* top = AddBox(w, 1, {0.25f, 0.5f, 0.25f}, btQuaternion::getIdentity(), {5.2f, 1.5f, 0.3f});
  DriveConstraint::AngularLimits locked;
  locked.twist.motion = locked.swingY.motion = locked.swingZ.motion = DriveConstraint::AngularMotion::Locked;
  const btTransform frameInB = btTransform::getIdentity();
  const btTransform frameInA = base->getCenterOfMassTransform().inverse() * top->getCenterOfMassTransform() * frameInB;
  w.AddConstraint(
      std::make_unique<DriveConstraint>(*base, *top, frameInA, frameInB, DriveConstraint::kAllLocked, locked));
  const btQuaternion turn = Rotation(*base).inverse() * Rotation(*top);
  const auto offset = [&] {
    return quatRotate(Rotation(*base).inverse(), top->getCenterOfMassPosition() - base->getCenterOfMassPosition());
  };
  const btVector3 startOffset = offset();

  btScalar maxTurnDrift = 0, maxOffsetDrift = 0;
  for (int i = 0; i < 3 * kStepsPerSecond; ++i) {
    w.Step();
    maxTurnDrift = std::max(maxTurnDrift, DegreesBetween(Rotation(*base).inverse() * Rotation(*top), turn));
    maxOffsetDrift = std::max(maxOffsetDrift, (offset() - startOffset).length());
  }
  EXPECT_GT(DegreesBetween(Rotation(*base), tilt), 5) << "the pair did not tip";
  EXPECT_LT(maxTurnDrift, 0.5);
  EXPECT_LT(maxOffsetDrift, 0.02);   // during the landing
  EXPECT_LT((offset() - startOffset).length(), 0.005);  // at rest
}

TEST(DriveConstraint, SanitisesDriveValues) {
  RawWorld w;
  btRigidBody* b = AddBox(w, 1, {0.1f, 0.1f, 0.1f}, btQuaternion::getIdentity());
  DriveConstraint* j = AnchorToWorld(w, *b, btQuaternion::getIdentity(), btVector3(0, 0, 0));
  j->SetAngularXDrive(-5, std::nanf(""), -1);
  EXPECT_EQ(j->angularXDrive().positionSpring, 0);
  EXPECT_EQ(j->angularXDrive().positionDamper, 0);
  EXPECT_EQ(j->angularXDrive().maximumForce, 0);
  j->SetAngularYZDrive(kInf, 3, kInf);
  EXPECT_TRUE(std::isfinite(j->angularYZDrive().positionSpring));
  EXPECT_EQ(j->angularYZDrive().positionDamper, 3);
  EXPECT_EQ(j->angularYZDrive().maximumForce, kInf);
  j->SetTargetRotation(btQuaternion(std::nanf(""), 0, 0, 1));
  EXPECT_EQ(j->targetRotation(), btQuaternion::getIdentity());
  w.Step(10);
  EXPECT_TRUE(Finite(*b));
}

// The rows of four joints written at once must be each joint's getInfo2 rows to the bit, for
// every mix of rows and in the poses where its arithmetic branches: a half turn of swing (no
// twist defined; a body basis with negative trace), springs too weak for a soft row (the
// explicit impulse), bodies that cannot turn (no drive), finite and unbounded forces.
struct LaneRowsCase {
  const char* name;
  bool world;  // A is the fixed body
  DriveConstraint::LinearMotions linear;
  bool twistDrive;
  bool swingDrive;
};

class LaneRows : public ::testing::TestWithParam<LaneRowsCase> {};

TEST_P(LaneRows, EachLaneEqualsItsGetInfo2ToTheBit) {
  const LaneRowsCase& c = GetParam();
  RawWorld w(btVector3(0, 0, 0));
  // Bases with a negative trace in the first two (a turn mostly about X, a half turn about Y),
  // and in the last lane's A (its turn about Z).
  const btQuaternion bTurns[4] = {AxisAngle({1, btScalar(0.2), btScalar(0.1)}, 200), AxisAngle({0, 1, 0}, 180),
                                  AxisAngle({3, -1, 2}, 250), AxisAngle({1, 0, 1}, 70)};
  const btScalar springs[4] = {300, 2000, 1, btScalar(0.5)};
  DriveConstraint* joints[4];
  for (int lane = 0; lane < 4; ++lane) {
    const btVector3 at(btScalar(lane) * 3, 2, 0);
    btRigidBody* a = c.world ? &btTypedConstraint::getFixedBody()
                             : AddBox(w, 2, {0.1f, 0.2f, 0.1f}, AxisAngle({0, 0, 1}, btScalar(lane) * 50), at);
    btRigidBody* b = AddBox(w, btScalar(1 + lane), {0.1f, 0.2f, 0.15f}, AxisAngle({1, 1, 0}, 10), at + btVector3(0, 0.4f, 0));
    const btTransform frameInB(AxisAngle({0, 1, 1}, btScalar(lane) * 30), btVector3(0, -0.2f, 0));
    const btTransform frameInA = a->getCenterOfMassTransform().inverse() * b->getCenterOfMassTransform() * frameInB;
    auto j = std::make_unique<DriveConstraint>(*a, *b, frameInA, frameInB, c.linear);
    if (c.twistDrive) j->SetAngularXDrive(springs[lane], lane == 2 ? 1 : 0, lane == 1 ? 20 : lane == 2 ? 1 : kInf);
    if (c.swingDrive) j->SetAngularYZDrive(springs[lane], lane == 0 ? 1 : 0, lane == 2 ? 3 : kInf);
    const btQuaternion target = AxisAngle({1, 0, 0}, btScalar(lane) * 15);
    j->SetTargetRotation(target);
    // Move B after the start pose was taken; anchored to the world, the second lane's drive
    // then has a half turn of swing to go. The last lane's bodies cannot turn.
    const btQuaternion jointToB = frameInB.getRotation();
    const btQuaternion halfTurn = b->getOrientation() * jointToB * target.inverse() *
                                  AxisAngle({0, 1, 0}, 180).inverse() * jointToB.inverse();
    const btQuaternion turn = lane == 1 && c.world ? halfTurn : bTurns[lane];
    b->setWorldTransform(btTransform(turn, at + btVector3(0.01f, 0.42f, -0.02f)));
    b->setAngularVelocity(btVector3(1, -2, btScalar(lane)) * (lane == 2 ? 10 : 1));  // the third's drive clamped
    for (btRigidBody* body : {a, b}) {
      if (body == &btTypedConstraint::getFixedBody()) continue;
      if (lane == 3) body->setMassProps(1, btVector3(0, 0, 0));
      body->updateInertiaTensor();
    }
    joints[lane] = w.AddConstraint(std::move(j));
  }
  btTypedConstraint::btConstraintInfo1 info1;
  joints[0]->getInfo1(&info1);
  const int rows = info1.m_numConstraintRows;
  ASSERT_GT(rows, 0);
  ASSERT_LE(rows, DriveConstraint::kMaxLaneRows);
  const btScalar fps = 50, erp = btScalar(0.2), cfm = btScalar(0.001);
  DriveConstraint::LaneRow lanes[DriveConstraint::kMaxLaneRows];
  const DriveConstraint* const four[4] = {joints[0], joints[1], joints[2], joints[3]};
  DriveConstraint::WriteLaneRows(four, fps, erp, cfm, lanes);

  for (int lane = 0; lane < 4; ++lane) {
    ASSERT_TRUE(joints[lane]->HasLaneRows() && DriveConstraint::SameRows(*joints[0], *joints[lane]));
    // A row as Bullet's solver hands it to getInfo2.
    constexpr int kRowFloats = 20;
    std::vector<btScalar> scratch(static_cast<size_t>(rows) * kRowFloats, 0);
    for (int r = 0; r < rows; ++r) {
      scratch[static_cast<size_t>(r) * kRowFloats + 18] = -kInf;
      scratch[static_cast<size_t>(r) * kRowFloats + 19] = kInf;
    }
    scratch[17] = cfm;
    btTypedConstraint::btConstraintInfo2 info2 =
        Info2(scratch.data(), kRowFloats, {0, 4, 8, 12, 16, 17, 18, 19}, fps, erp);
    joints[lane]->getInfo2(&info2);
    for (int r = 0; r < rows; ++r) {
      const DriveConstraint::LaneRow& l = lanes[r];
      const Float4 columns[16] = {l.j1Linear.x, l.j1Linear.y, l.j1Linear.z, l.j1Angular.x,
                                  l.j1Angular.y, l.j1Angular.z, l.j2Linear.x, l.j2Linear.y,
                                  l.j2Linear.z, l.j2Angular.x, l.j2Angular.y, l.j2Angular.z,
                                  l.rhs, l.cfm, l.lower, l.upper};
      const int offsets[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 19};
      for (int f = 0; f < 16; ++f) {
        alignas(16) float v[4];
        columns[f].Store(v);
        const btScalar expected = scratch[static_cast<size_t>(r) * kRowFloats + static_cast<size_t>(offsets[f])];
        EXPECT_EQ(std::bit_cast<uint32_t>(v[lane]), std::bit_cast<uint32_t>(expected))
            << "lane " << lane << " row " << r << " float " << offsets[f] << ": " << v[lane] << " vs " << expected;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LaneRows,
    ::testing::Values(LaneRowsCase{"WorldAnchored", true, DriveConstraint::kAllFree, true, true},
                      LaneRowsCase{"LockedChild", false, DriveConstraint::kAllLocked, true, true},
                      LaneRowsCase{"TwistDriveOnly", false, {Motion::Locked, Motion::Free, Motion::Locked}, true, false},
                      LaneRowsCase{"SwingDriveOnly", false, DriveConstraint::kAllLocked, false, true},
                      LaneRowsCase{"LocksOnly", false, DriveConstraint::kAllLocked, false, false}),
    [](const ::testing::TestParamInfo<LaneRowsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tumble::test
