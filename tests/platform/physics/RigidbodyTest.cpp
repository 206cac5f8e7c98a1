// Rigidbody through the engine: force modes, kinematic bodies, moves and teleports.

#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "PhysicsTest.h"
#include "platform/core/Debug.h"
#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"

namespace tumble::test {
namespace {

using PhysicsRigidbody = PhysicsTest;

struct ForceCase {
  ForceMode mode;
  float mass;
  float expectedDeltaV;  // for an input of 10 along x
};

// Δv = F·h/m, a·h, J/m and Δv; Force and Acceleration act for one step only.
TEST_F(PhysicsRigidbody, ForceModesChangeVelocityByTheirOwnRule) {
  // The 0.02 s step makes the expected speeds 0.2 and 0.05 for Force, 0.2 twice for Acceleration,
  // 10 and 2.5 for Impulse, and 10 twice for VelocityChange. Mass 4 is what tells the modes apart:
  // at mass 1 Force equals Acceleration and Impulse equals VelocityChange.
  const ForceCase cases[] = {
      {ForceMode::Force, 1, 10 * kStep},        {ForceMode::Force, 4, 10 * kStep / 4},
      {ForceMode::Acceleration, 1, 10 * kStep}, {ForceMode::Acceleration, 4, 10 * kStep},
      {ForceMode::Impulse, 1, 10},              {ForceMode::Impulse, 4, 10.0f / 4},
      {ForceMode::VelocityChange, 1, 10},       {ForceMode::VelocityChange, 4, 10},
  };
  // The bound is written out by hand, so a row added to the table needs it raised too.
  for (int i = 0; i < 8; ++i) {
    const ForceCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i);
    // Balls of earlier rows stay in the scene. Placed 3 m apart with a radius of 0.5 they never
    // touch, so one row's push cannot leak into the next.
    Rigidbody& body = Ball("Ball" + std::to_string(i), {i * 3.0f, 0, 0}, 0.5f, c.mass);
    body.useGravity = false;
    Step();
    body.AddForce({10, 0, 0}, c.mode);
    EXPECT_FLOAT_EQ(body.velocity().x, 0.0f) << "a force waits for the step";
    Step();
    EXPECT_NEAR(body.velocity().x, c.expectedDeltaV, 1e-4f);
    // A step with no new input. It would show a force that was not cleared, and also linear drag,
    // since losing even 0.01 % of 10 m/s exceeds the tolerance.
    Step();
    EXPECT_NEAR(body.velocity().x, c.expectedDeltaV, 1e-4f) << "nothing acts a second time";
  }
}

TEST_F(PhysicsRigidbody, TorqueTurnsByInertiaAndAccelerationIgnoresIt) {
  Rigidbody& heavy = Ball("Heavy", {0, 0, 0}, 0.5f, 10);
  Rigidbody& light = Ball("Light", {3, 0, 0}, 0.5f, 1);
  for (Rigidbody* b : {&heavy, &light}) {
    b->useGravity = false;
    // With the usual drag of 0.05 a step would take about 0.001 off 1 rad/s, which is as much as
    // the tolerance below.
    b->angularDrag = 0;
  }
  Step();
  heavy.AddTorque({0, 1, 0}, ForceMode::Impulse);
  light.AddTorque({0, 1, 0}, ForceMode::Acceleration);
  Step();
  const float heavyInertia = 0.4f * 10 * 0.25f;  // solid sphere 2/5·m·r²
  EXPECT_NEAR(heavy.angularVelocity().y, 1 / heavyInertia, 1e-3f);
  EXPECT_NEAR(light.angularVelocity().y, kStep, 1e-5f);
}

TEST_F(PhysicsRigidbody, FallsUnderProjectGravityAndNotWithoutIt) {
  Rigidbody& falling = Ball("Falling", {0, 10, 0});
  Rigidbody& floating = Ball("Floating", {3, 10, 0});
  floating.useGravity = false;
  Step(kStepsPerSecond);
  EXPECT_NEAR(falling.velocity().y, -9.81f, 0.01f);
  // The ideal fall is 4.905 m, but the step updates velocity before position and so falls a little
  // further: 9.81 · 0.02² · (50 · 51 / 2) ≈ 5.00 m. The tolerance of 0.15 leaves room for that 0.1
  // m.
  EXPECT_NEAR(falling.transform().position().y, 10 - 0.5f * 9.81f, 0.15f);
  EXPECT_FLOAT_EQ(floating.transform().position().y, 10);
}

TEST_F(PhysicsRigidbody, KinematicSwitchingHoldsPlaceThenSimulatesAgain) {
  Rigidbody& body = Box("Crate", {0, 5, 0});
  Step();
  body.isKinematic = true;
  // Read after the switch and before any step, so even a shift in the first kinematic step would
  // show.
  const float held = body.transform().position().y;
  for (int i = 0; i < 50; ++i) {
    body.AddForce({0, 1000, 0}, ForceMode::Impulse);
    Step();
  }
  EXPECT_FLOAT_EQ(body.transform().position().y, held) << "moved while kinematic";
  EXPECT_NEAR(body.velocity().magnitude(), 0, 1e-5f);

  body.isKinematic = false;
  const float before = body.transform().position().y;
  // Half a second of free fall from rest covers about 1.27 m, hence the 1 m bound. The test also
  // fails if the impulses given while kinematic were saved up and released now, as they would
  // throw the crate upwards.
  Step(kStepsPerSecond / 2);
  EXPECT_LT(body.transform().position().y, before - 1.0f) << "not simulated again";
}

TEST_F(PhysicsRigidbody, KinematicBodyPushesADynamicOne) {
  Ground();
  Rigidbody& pusher = Box("Pusher", {-2, 0.5f, 0});
  pusher.isKinematic = true;
  Rigidbody& crate = Box("Crate", {0, 0.5f, 0});
  Step(10);
  // Fifty moves of 0.04 m bring the pusher from x = -2 to 0. Both boxes are 1 m wide, so they meet
  // about halfway, with the pusher at -1, and the crate must end near x = 1 or beyond.
  for (int i = 0; i < 50; ++i) {
    pusher.MovePosition(pusher.position() + Vector3{0.04f, 0, 0});  // 2 m/s
    Step();
  }
  EXPECT_NEAR(pusher.transform().position().x, 0, 1e-3f);
  EXPECT_NEAR(pusher.velocity().x, 2, 1e-3f) << "a move gives the kinematic body its speed";
  EXPECT_GT(crate.transform().position().x, 0.9f) << "the crate was not pushed";
}

TEST_F(PhysicsRigidbody, MoveRotationTurnsAKinematicBody) {
  Rigidbody& body = Box("Door", {0, 1, 0});
  body.isKinematic = true;
  Step();
  const Quaternion target = Quaternion::Euler(0, 30, 0);
  body.MoveRotation(target);
  Step();
  EXPECT_LT(Quaternion::Angle(body.transform().rotation(), target), 0.01f);
  // 30° in one 0.02 s step is about 26 rad/s. That is well over the 7 rad/s at which a dynamic
  // body is capped by default, so the cap must not apply to a kinematic turn.
  EXPECT_NEAR(body.angularVelocity().y, 30 * Mathf::kDeg2Rad / kStep, 0.01f);
}

TEST_F(PhysicsRigidbody, WritingTheTransformTeleportsTheBodyAndKeepsItsVelocity) {
  Rigidbody& body = Ball("Ball", {0, 10, 0});
  body.useGravity = false;
  body.SetVelocity({1, 0, 0});
  Step(5);
  body.transform().SetPosition({20, 3, 0});
  Step();
  // The written position replaces the simulated one, and the step then adds one step of travel: 20
  // + 1 · 0.02 = 20.02. The 0.1 m covered before the write must not show up.
  EXPECT_NEAR(body.transform().position().x, 20 + kStep, 1e-4f);
  EXPECT_NEAR(body.transform().position().y, 3, 1e-4f);
  EXPECT_NEAR(body.velocity().x, 1, 1e-5f);
}

// The write-back turns the body's basis into a rotation: each branch of that conversion
// (small turns, and half turns about each axis) must give the rotation back.
TEST_F(PhysicsRigidbody, ARotationSurvivesTheWriteBack) {
  // The identity has a matrix trace of 3, while a 170° turn about one axis has 1 + 2·cos 170° ≈
  // -0.97. A negative trace is where a conversion has to work from the largest diagonal element,
  // and the three single-axis turns make that x, y and z in turn.
  const std::vector<Vector3> turns = {{0, 0, 0}, {20, 30, 10}, {170, 0, 0}, {0, 170, 0}, {0, 0, 170}, {100, 120, 30}};
  for (size_t i = 0; i < turns.size(); ++i) {
    Rigidbody& body = Box("Box" + std::to_string(i), {3.0f * static_cast<float>(i), 5, 0});
    body.useGravity = false;
    const Quaternion turn = Quaternion::Euler(turns[i]);
    body.transform().SetRotation(turn);
    // Without gravity or spin nothing but the conversion can alter the rotation, so a difference
    // afterwards comes from the round trip through the body.
    Step(2);
    EXPECT_LT(Quaternion::Angle(body.transform().rotation(), turn), 0.01f) << "turn " << i;
  }
}

// A ragdoll's parts are nested: moving the object above them moves them all.
TEST_F(PhysicsRigidbody, MovingAParentObjectCarriesNestedBodies) {
  GameObject& player = Make("Player", {0, 0, 0});
  GameObject& root = Make("Root", {0, 5, 0}, &player.transform());
  root.AddComponent<BoxCollider>();
  auto* rootBody = root.AddComponent<Rigidbody>();
  // Positions given here are in world space: the head stays at y = 7 although its parent is at 5.
  // No joint links the two bodies, so only the hierarchy can carry the head along.
  GameObject& head = Make("Head", {0, 7, 0}, &root.transform());
  head.AddComponent<SphereCollider>();
  auto* headBody = head.AddComponent<Rigidbody>();
  rootBody->useGravity = headBody->useGravity = false;
  Step(3);
  // The player has no body of its own, so the write has to reach bodies one and two levels below
  // it.
  player.transform().SetPosition({10, 0, 0});
  Step();
  EXPECT_NEAR(rootBody->position().x, 10, 1e-4f);
  EXPECT_NEAR(headBody->position().x, 10, 1e-4f);
  EXPECT_NEAR(head.transform().position().y, 7, 1e-4f);
  // The same when the body above is the one written.
  root.transform().SetPosition({-4, 5, 0});
  Step();
  EXPECT_NEAR(headBody->position().x, -4, 1e-4f);
  EXPECT_NEAR(head.transform().position().y, 7, 1e-4f);
}

// The physics writes a parent body's pose before its children's, whichever was made first:
// a child written first would be placed under the parent's pose of the step before.
TEST_F(PhysicsRigidbody, ABodyAddedAboveAnEarlierOneIsWrittenFirst) {
  GameObject& root = Make("Root", {0, 5, 0});
  GameObject& head = Make("Head", {0, 7, 0}, &root.transform());
  head.AddComponent<SphereCollider>();
  auto* headBody = head.AddComponent<Rigidbody>();
  // This step brings the head's body into the physics before the root has one, which sets up the
  // child-first order the test is about.
  Step();
  root.AddComponent<BoxCollider>();
  auto* rootBody = root.AddComponent<Rigidbody>();
  Step(25);
  ASSERT_LT(rootBody->position().y, 4.5f) << "the root did not fall";
  // After 25 steps the root falls at about 4.9 m/s, or 0.1 m a step. A head placed under the
  // root's previous pose would be off by that much, a thousand times the tolerance.
  EXPECT_NEAR(head.transform().position().y, headBody->position().y, 1e-4f);
  EXPECT_NEAR(root.transform().position().y, rootBody->position().y, 1e-4f);
}

TEST_F(PhysicsRigidbody, AngularSpeedIsCappedAtMaxAngularVelocity) {
  Rigidbody& spinner = Ball("Spinner", {0, 0, 0});
  Rigidbody& fast = Ball("Fast", {3, 0, 0});
  spinner.useGravity = fast.useGravity = false;
  fast.maxAngularVelocity = 50;
  Step();
  spinner.SetAngularVelocity({0, 100, 0});
  fast.SetAngularVelocity({0, 40, 0});
  Step();
  EXPECT_NEAR(spinner.angularVelocity().magnitude(), 7, 0.01f);
  // 40 lies between the default cap of 7 and this body's own 50, so it must pass uncut. One step
  // of drag still takes 0.05 · 0.02 = 0.1 % off, leaving 39.96.
  EXPECT_NEAR(fast.angularVelocity().magnitude(), 40 * (1 - 0.05f * kStep), 0.01f);
}

// The world keeps the caps by each body's index in the Bullet world, which Bullet reuses when
// an object leaves; a body that leaves and comes back (a kinematic switch) is given its cap again.
TEST_F(PhysicsRigidbody, ACapStaysWithItsBodyAsOthersLeaveAndItComesBack) {
  GameObject& wall = Make("Wall", {0, 5, 0});
  wall.AddComponent<BoxCollider>();
  Rigidbody& tiny = Ball("Tiny", {3, 0, 0});
  Rigidbody& slow = Ball("Slow", {6, 0, 0});
  Rigidbody& fast = Ball("Fast", {9, 0, 0});
  tiny.maxAngularVelocity = 1;
  slow.maxAngularVelocity = 2;
  fast.maxAngularVelocity = 50;
  for (Rigidbody* b : {&tiny, &slow, &fast}) b->useGravity = false;
  Step();
  // Bullet fills a removed object's slot with the last object in its list, so a removal can change
  // the index of a body that stayed. Stepping after each destroy lets the two removals shift the
  // indices one after the other.
  Component::Destroy(&tiny.gameObject());
  Step();
  Component::Destroy(&wall);
  Step();
  slow.isKinematic = true;
  Step();
  slow.isKinematic = false;
  Step();

  slow.SetAngularVelocity({0, 100, 0});
  fast.SetAngularVelocity({0, 80, 0});
  Step();
  // The caps 1, 2 and 50 and the default 7 all differ, so a body that picked up another's cap, or
  // lost its own, shows a speed that tells which.
  EXPECT_NEAR(slow.angularVelocity().magnitude(), 2, 0.01f);
  EXPECT_NEAR(fast.angularVelocity().magnitude(), 50, 0.01f);
}

TEST_F(PhysicsRigidbody, FrozenAxesStayPut) {
  Rigidbody& body = Ball("Bead", {0, 5, 0});
  body.constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
  Step();
  // Gravity stays on to try the frozen Y axis, the torque tries the frozen rotation, and the push
  // along the free X axis shows that the body still moves: 3 m/s for one second is 3 m.
  body.AddForce({3, 0, 0}, ForceMode::VelocityChange);
  body.AddTorque({0, 0, 5}, ForceMode::VelocityChange);
  Step(kStepsPerSecond);
  EXPECT_NEAR(body.transform().position().y, 5, 1e-4f);
  EXPECT_NEAR(body.transform().position().x, 3, 0.1f);
  EXPECT_NEAR(body.angularVelocity().magnitude(), 0, 1e-5f);
}

// Objects kept with DontDestroyOnLoad take their bodies into the next scene's physics.
TEST_F(PhysicsRigidbody, KeptBodyGoesOnInTheNextScene) {
  Rigidbody& kept = Ball("Kept", {0, 10, 0});
  Component::DontDestroyOnLoad(&kept.gameObject());
  Ball("Left", {3, 10, 0});
  Step(5);
  // The next scene starts empty, so the single collision object counted at the end can only be the
  // kept ball; "Left" must be gone with its scene.
  runner().SetLoader([](const std::string&) { return std::make_unique<Scene>("next"); });
  runner().LoadScene("next");
  Step();
  ASSERT_EQ(scene().name(), "next");
  ASSERT_EQ(scene().Find("Kept"), &kept.gameObject());
  // Sampled after the scene change, so the drop measured below happens in the new scene. Ten steps
  // from rest already fall about 0.2 m, so the check does not depend on the velocity being carried
  // over.
  const float y = kept.transform().position().y;
  Step(10);
  EXPECT_LT(kept.transform().position().y, y - 0.1f) << "not simulated in the next scene";
  EXPECT_EQ(scene().FindSystem<PhysicsWorld>()->bulletWorld().getNumCollisionObjects(), 1);
}

TEST_F(PhysicsRigidbody, ABadMassIsReportedAndReplaced) {
  Rigidbody& body = Ball("Ball", {0, 5, 0});
  // A plain field write; the report is looked for after the next step. The test does not pin the
  // mass used instead, just that the pose stays finite.
  body.mass = -2;
  Step();
  EXPECT_TRUE(Debug::Contains("Rigidbody on 'Ball': mass must be a positive number"));
  EXPECT_TRUE(std::isfinite(body.transform().position().y));
}

// Game code that hands the physics a NaN (a force, a move, a transform) must not turn the
// body, and through contacts the bodies around it, NaN for the rest of the run.
TEST_F(PhysicsRigidbody, ANonFiniteBodyGoesBackToItsLastFinitePoseAndIsLoggedOnce) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    std::function<void(Rigidbody&)> poison;
  };
  const Case cases[] = {
      {"force", [&](Rigidbody& b) { b.AddForce({nan, 0, 0}, ForceMode::Impulse); }},
      {"velocity", [&](Rigidbody& b) { b.SetVelocity({0, Mathf::kInfinity, 0}); }},
      {"transform", [&](Rigidbody& b) { b.transform().SetPosition({0, nan, 0}); }},
      {"move", [&](Rigidbody& b) { b.MovePosition({nan, 0, 0}); }},
  };
  Ground();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const float x = static_cast<float>(i) * 3.0f;
    Rigidbody& body = Box(std::string("Box") + cases[i].name, {x, 0.5f, 0});
    Rigidbody& neighbour = Box(std::string("Neighbour") + cases[i].name, {x, 1.5f, 0});  // resting on it
    StepSeconds(1);
    const Vector3 before = body.transform().position();
    // Empties the captured log, so the count of one below belongs to this case alone.
    Debug::ClearCapture();

    cases[i].poison(body);
    Step();
    // Poisoned a second time, yet the error count must stay at one: the body is put back again
    // without another log entry. Every case makes its own box, so each gets its own first report.
    cases[i].poison(body);
    Step(10);
    for (Rigidbody* b : {&body, &neighbour}) {
      const Vector3 p = b->transform().position();
      const Vector3 v = b->velocity();
      // One NaN or infinity among the six numbers makes the sum non-finite, since opposite
      // infinities add up to NaN, so a single check covers them.
      EXPECT_TRUE(std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z)) << b->gameObject().name;
    }
    EXPECT_LT(Vector3::Distance(body.transform().position(), before), 0.05f);
    EXPECT_EQ(Debug::CountErrors(), 1u);
    EXPECT_TRUE(Debug::Contains("Rigidbody on '" + body.gameObject().name + "'"));
    EXPECT_TRUE(Debug::Contains("put back to its last finite state"));
  }
}

}  // namespace
}  // namespace tumble::test
