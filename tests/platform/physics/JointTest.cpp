// ConfigurableJoint and FixedJoint through the engine: drive targets, readback, limits, breaking.

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "PhysicsTest.h"
#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/FixedJoint.h"

namespace tumble::test {
namespace {

using Motion = ConfigurableJointMotion;

class PhysicsJoint : public PhysicsTest {
 protected:
  // A box held at its centre by a joint to the world, its linear motion locked.
  ConfigurableJoint& WorldDriven(Rigidbody& body, float spring, float damper = 0) {
    auto* j = body.gameObject().AddComponent<ConfigurableJoint>();
    j->xMotion = j->yMotion = j->zMotion = Motion::Locked;
    j->angularXDrive = j->angularYZDrive = JointDrive{spring, damper, Mathf::kInfinity};
    return *j;
  }
};

struct TargetCase {
  const char* name;
  Quaternion start;          // B's world rotation when the joint is made
  Vector3 axis;              // joint X in B
  Vector3 secondaryAxis;     // joint Y in B
  Quaternion target;         // as written by game code
  Quaternion expected;       // world rotation B settles at
};

Quaternion JointFrame(const Vector3& axis, const Vector3& secondary) {
  const Vector3 x = axis.normalized();
  const Vector3 y = (secondary - x * Vector3::Dot(x, secondary)).normalized();
  return Quaternion::LookRotation(Vector3::Cross(x, y), y);  // columns x, y, z = x × y
}

// The drive pulls B towards R0 · J · normalise(target)⁻¹ · J⁻¹; each body is first knocked off
// its start so that holding is shown too.
TEST_F(PhysicsJoint, DrivenBodySettlesWhereItsTargetSays) {
  const Quaternion r0 = Quaternion::Euler(20, 35, -10);
  const Vector3 ax{0, 1, 0};
  const Vector3 sec{0, 0, 1};
  const Quaternion j = JointFrame(ax, sec);
  const Quaternion t = Quaternion::Euler(30, -20, 45);
  const Quaternion l = Quaternion::Euler(-40, 70, 25);
  const Quaternion general = r0 * j * Quaternion::Inverse(t) * Quaternion::Inverse(j);
  const TargetCase cases[] = {
      {"identity holds the start pose", r0, ax, sec, Quaternion::Identity(), r0},
      {"inverse(L) on identity frames turns to L", Quaternion::Identity(), {1, 0, 0}, {0, 1, 0}, Quaternion::Inverse(l), l},
      {"general target", r0, ax, sec, t, general},
      {"unnormalised target acts normalised", r0, ax, sec, {t.x * 2.5f, t.y * 2.5f, t.z * 2.5f, t.w * 2.5f}, general},
      {"zero quaternion counts as identity", r0, ax, sec, {0, 0, 0, 0}, r0},
  };
  int i = 0;
  std::vector<std::pair<Rigidbody*, const TargetCase*>> bodies;
  for (const TargetCase& c : cases) {
    Rigidbody& b = Box(c.name, {i++ * 3.0f, 2, 0}, {0.4f, 0.2f, 0.6f});
    b.transform().SetRotation(c.start);
    ConfigurableJoint& joint = WorldDriven(b, 300, 5);
    joint.axis = c.axis;
    joint.secondaryAxis = c.secondaryAxis;
    joint.targetRotation = c.target;
    bodies.emplace_back(&b, &c);
  }
  Step();
  for (auto& [b, c] : bodies) b->SetAngularVelocity({3, -2, 4});
  StepSeconds(2);
  for (auto& [b, c] : bodies) {
    EXPECT_LT(Quaternion::Angle(b->transform().rotation(), c->expected), 1.0f) << c->name;
  }
  float worst = 0;
  for (int s = 0; s < 2 * kStepsPerSecond; ++s) {
    Step();
    for (auto& [b, c] : bodies) worst = std::max(worst, Quaternion::Angle(b->transform().rotation(), c->expected));
  }
  EXPECT_LT(worst, 1.0f) << "a target reached is not held";
}

// Game code adds offsets to the target it reads back, so it must get back what it wrote.
TEST_F(PhysicsJoint, TargetRotationReadsBackExactlyAsWritten) {
  Rigidbody& b = Box("Arm", {0, 2, 0});
  ConfigurableJoint& joint = WorldDriven(b, 500);
  Quaternion written{0.1f, 0.2f, 0.3f, 1.7f};
  joint.targetRotation = written;
  for (int i = 0; i < 20; ++i) {
    Step();
    ASSERT_EQ(joint.targetRotation, written) << "step " << i;
    Quaternion next = joint.targetRotation;
    next.x += 0.05f;
    joint.targetRotation = next;
    written = next;
  }
}

TEST_F(PhysicsJoint, DriveWrittenLaterTakesEffectAtTheNextStep) {
  // A pendulum: anchored 0.5 m above its centre, pushed sideways, with no spring yet.
  Rigidbody& b = Box("Pendulum", {0, 2, 0}, {0.2f, 1, 0.2f});
  ConfigurableJoint& joint = WorldDriven(b, 0);
  joint.anchor = {0, 0.5f, 0};
  Step();
  b.AddForce({3, 0, 0}, ForceMode::VelocityChange);
  StepSeconds(0.5f);
  EXPECT_GT(Quaternion::Angle(b.transform().rotation(), Quaternion::Identity()), 30.0f) << "a spring of 0 held it";
  joint.angularXDrive = joint.angularYZDrive = JointDrive{2000, 20, Mathf::kInfinity};
  StepSeconds(2);
  EXPECT_LT(Quaternion::Angle(b.transform().rotation(), Quaternion::Identity()), 1.0f);
}

TEST_F(PhysicsJoint, StiffDriveWithoutDamperStaysStable) {
  Rigidbody& b = Box("Light", {0, 2, 0}, {0.1f, 0.1f, 0.3f}, 0.2f);
  WorldDriven(b, 1e6f, 0).targetRotation = Quaternion::Inverse(Quaternion::Euler(0, 90, 0));
  StepSeconds(3);
  EXPECT_TRUE(std::isfinite(b.transform().rotation().w));
  EXPECT_LT(Quaternion::Angle(b.transform().rotation(), Quaternion::Euler(0, 90, 0)), 1.0f);
  EXPECT_LT(b.angularVelocity().magnitude(), 0.1f);
}

TEST_F(PhysicsJoint, MaximumForceBoundsTheDrive) {
  // Held against gravity 0.5 m off the anchor: 1 kg · 9.81 · 0.5 ≈ 4.9 N·m is needed.
  Rigidbody& weak = Box("Weak", {0, 2, 0}, {0.2f, 0.2f, 1});
  Rigidbody& strong = Box("Strong", {3, 2, 0}, {0.2f, 0.2f, 1});
  for (Rigidbody* b : {&weak, &strong}) {
    ConfigurableJoint& j = WorldDriven(*b, 5000, 50);
    j.anchor = {0, 0, -0.5f};
    j.angularXDrive.maximumForce = j.angularYZDrive.maximumForce = b == &weak ? 2.0f : 20.0f;
  }
  float weakMax = 0;
  float strongMax = 0;
  for (int i = 0; i < 2 * kStepsPerSecond; ++i) {
    Step();
    weakMax = std::max(weakMax, Quaternion::Angle(weak.transform().rotation(), Quaternion::Identity()));
    strongMax = std::max(strongMax, Quaternion::Angle(strong.transform().rotation(), Quaternion::Identity()));
  }
  EXPECT_LT(strongMax, 1.0f);
  EXPECT_GT(weakMax, 60.0f) << "2 N·m held what takes 4.9";
}

struct LimitCase {
  Motion motion;
  float limitDegrees;
};

TEST_F(PhysicsJoint, AngularMotionLockedOrLimitedStopsTheTwist) {
  const LimitCase cases[] = {{Motion::Locked, 0}, {Motion::Limited, 20}};
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 2; ++i) {
    Rigidbody& b = Box("Wrist" + std::to_string(i), {i * 3.0f, 2, 0}, {1, 0.2f, 0.2f});
    ConfigurableJoint& j = WorldDriven(b, 0);
    j.angularXMotion = cases[i].motion;
    j.lowAngularXLimit = -cases[i].limitDegrees;
    j.highAngularXLimit = cases[i].limitDegrees;
    bodies.push_back(&b);
  }
  for (int s = 0; s < kStepsPerSecond; ++s) {
    for (Rigidbody* b : bodies) b->AddTorque({2, 0, 0});
    Step();
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_LT(Quaternion::Angle(bodies[i]->transform().rotation(), Quaternion::Identity()), cases[i].limitDegrees + 2)
        << "case " << i;
  }
  EXPECT_GT(Quaternion::Angle(bodies[1]->transform().rotation(), Quaternion::Identity()), 15.0f);
}

TEST_F(PhysicsJoint, FixedJointHoldsInPlaceAndToAnotherBody) {
  Ground();
  Rigidbody& hung = Box("Hung", {0, 3, 0});
  hung.gameObject().AddComponent<FixedJoint>();
  Rigidbody& base = Box("Base", {5, 0.5f, 0});
  Rigidbody& top = Box("Top", {5.2f, 1.5f, 0.3f}, {0.5f, 1, 0.5f});
  top.gameObject().AddComponent<FixedJoint>()->connectedBody = &base;
  base.transform().SetRotation(Quaternion::Euler(0, 0, 10));  // lands on an edge and tips over
  const Vector3 offset = Quaternion::Inverse(base.transform().rotation()) * (top.position() - base.position());
  const Quaternion turn = Quaternion::Inverse(base.transform().rotation()) * top.transform().rotation();
  StepSeconds(3);
  EXPECT_LT(Vector3::Distance(hung.position(), {0, 3, 0}), 0.005f);
  EXPECT_GT(Quaternion::Angle(base.rotation(), Quaternion::Euler(0, 0, 10)), 5.0f) << "the pair did not move";
  const Vector3 now = Quaternion::Inverse(base.rotation()) * (top.position() - base.position());
  EXPECT_LT(Vector3::Distance(now, offset), 0.01f);
  EXPECT_LT(Quaternion::Angle(Quaternion::Inverse(base.rotation()) * top.rotation(), turn), 0.5f);
}

TEST_F(PhysicsJoint, FixedJointAddedAtRunTimeHoldsToAMovingHand) {
  Rigidbody& hand = Box("Hand", {0, 3, 0}, {0.2f, 0.2f, 0.2f});
  hand.isKinematic = true;
  Rigidbody& crate = Box("Crate", {0, 2.5f, 0});
  Step(5);
  auto* grip = crate.gameObject().AddComponent<FixedJoint>();
  grip->connectedBody = &hand;
  const Vector3 offset = crate.position() - hand.position();
  for (int i = 0; i < kStepsPerSecond; ++i) {
    hand.MovePosition(hand.position() + Vector3{0.02f, 0, 0});
    Step();
  }
  EXPECT_NEAR(hand.position().x, 1, 1e-3f);
  EXPECT_LT(Vector3::Distance(crate.position() - hand.position(), offset), 0.005f);
  EXPECT_EQ(crate.GetComponent<FixedJoint>(), grip);
}

// Handing the joint to another body rebuilds it there: the crate follows the new hand only.
TEST_F(PhysicsJoint, ChangingTheConnectedBodyMovesTheJointToIt) {
  Rigidbody& left = Box("Left", {-1, 3, 0}, {0.2f, 0.2f, 0.2f});
  Rigidbody& right = Box("Right", {1, 3, 0}, {0.2f, 0.2f, 0.2f});
  left.isKinematic = right.isKinematic = true;
  Rigidbody& crate = Box("Crate", {0, 2.5f, 0});
  auto* grip = crate.gameObject().AddComponent<FixedJoint>();
  grip->connectedBody = &left;
  Step(5);
  grip->connectedBody = &right;
  Step();
  for (int i = 0; i < kStepsPerSecond; ++i) {
    left.MovePosition(left.position() + Vector3{0, 0, -0.02f});
    right.MovePosition(right.position() + Vector3{0, 0.02f, 0});
    Step();
  }
  EXPECT_NEAR(crate.position().y, 3.5f, 0.02f) << "does not follow the new body";
  EXPECT_NEAR(crate.position().z, 0, 0.02f) << "still follows the old body";
}

TEST_F(PhysicsJoint, BreakForceZeroBreaksAtTheNextStepAndRemovesTheJoint) {
  Rigidbody& hand = Box("Hand", {0, 3, 0}, {0.2f, 0.2f, 0.2f});
  hand.isKinematic = true;
  Rigidbody& crate = Box("Crate", {0, 2.5f, 0});
  Step(2);
  auto* grip = crate.gameObject().AddComponent<FixedJoint>();
  grip->connectedBody = &hand;
  grip->breakForce = 0;
  Step();
  EXPECT_EQ(crate.GetComponent<FixedJoint>(), nullptr);
  StepSeconds(0.5f);
  EXPECT_LT(crate.position().y, 2.5f - 0.5f * 9.81f * 0.25f + 0.1f) << "it still holds";
}

// Weightless and at rest, the body puts no force at all on its joint: a break force of 0 is
// reached all the same.
TEST_F(PhysicsJoint, BreakForceZeroBreaksAJointThatCarriesNoLoad) {
  Rigidbody& crate = Box("Crate", {0, 2, 0});
  crate.useGravity = false;
  Step();
  crate.gameObject().AddComponent<FixedJoint>()->breakForce = 0;
  Step();
  EXPECT_EQ(crate.GetComponent<FixedJoint>(), nullptr);
}

struct BreakCase {
  float mass;
  bool breaks;
};

// Hung from the world, a body loads its joint with m·g.
TEST_F(PhysicsJoint, FiniteBreakForceBreaksWhenExceeded) {
  const BreakCase cases[] = {{1, false}, {3, true}};
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 2; ++i) {
    Rigidbody& b = Box("Load" + std::to_string(i), {i * 3.0f, 3, 0}, {1, 1, 1}, cases[i].mass);
    b.gameObject().AddComponent<FixedJoint>()->breakForce = 20;
    bodies.push_back(&b);
  }
  StepSeconds(1);
  for (int i = 0; i < 2; ++i) {
    const bool broke = bodies[i]->GetComponent<FixedJoint>() == nullptr;
    EXPECT_EQ(broke, cases[i].breaks) << "mass " << cases[i].mass;
    EXPECT_EQ(bodies[i]->position().y < 2, cases[i].breaks) << "mass " << cases[i].mass;
  }
}

// A joint that cannot break measures its force only once asked for: from the next step on.
TEST_F(PhysicsJoint, UnbreakableJointMeasuresItsForceFromTheStepAfterTheFirstRead) {
  Rigidbody& hung = Box("Hung", {0, 3, 0}, {1, 1, 1}, 2);
  auto* joint = hung.gameObject().AddComponent<FixedJoint>();
  Step(5);
  EXPECT_EQ(joint->currentForce().magnitude(), 0.0f);
  Step();
  EXPECT_NEAR(joint->currentForce().magnitude(), 2 * 9.81f, 0.2f);
  EXPECT_LT(joint->currentTorque().magnitude(), 0.05f);
}

// The joint stays and holds its body where it is, now to the world.
TEST_F(PhysicsJoint, DestroyingTheConnectedBodyLeavesTheJointHoldingToTheWorld) {
  Rigidbody& hand = Box("Hand", {0, 3, 0}, {0.2f, 0.2f, 0.2f});
  hand.isKinematic = true;
  Rigidbody& crate = Box("Crate", {0, 2, 0});
  crate.gameObject().AddComponent<FixedJoint>()->connectedBody = &hand;
  Step(5);
  Component::Destroy(&hand.gameObject());
  Step(kStepsPerSecond);
  ASSERT_NE(crate.GetComponent<FixedJoint>(), nullptr);
  EXPECT_FALSE(crate.GetComponent<FixedJoint>()->connectedBody);
  EXPECT_LT(Vector3::Distance(crate.position(), {0, 2, 0}), 0.01f);
}

// Joined without collisions, two overlapping boxes stay as they are; once the joint goes, they
// collide again and their contact pushes them apart.
TEST_F(PhysicsJoint, BodiesJoinedWithoutCollisionsCollideAgainOnceTheJointGoes) {
  Rigidbody& held = Box("Held", {0, 3, 0});
  held.isKinematic = true;
  Rigidbody& free = Box("Free", {0.5f, 3, 0});  // half inside the other
  free.useGravity = false;
  auto* joint = free.gameObject().AddComponent<FixedJoint>();
  joint->connectedBody = &held;
  StepSeconds(1);
  EXPECT_NEAR(free.position().x, 0.5f, 1e-3f) << "pushed out while joined";
  Component::Destroy(joint);
  StepSeconds(1);
  EXPECT_EQ(free.GetComponent<FixedJoint>(), nullptr);
  EXPECT_GT(free.position().x, 0.95f) << "no contact after the joint went";
}

TEST_F(PhysicsJoint, JointWithoutABodyOnItsObjectSaysSo) {
  GameObject& o = Make("Loose", {0, 1, 0});
  o.AddComponent<ConfigurableJoint>();
  Step(3);
  EXPECT_TRUE(Debug::Contains("on 'Loose' needs an enabled Rigidbody on its own object"));
  EXPECT_EQ(Debug::CountErrors(), 1u);
}

}  // namespace
}  // namespace tumble::test
