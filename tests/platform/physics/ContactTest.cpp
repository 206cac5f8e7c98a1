// Contact and trigger events through the engine, and the layer collision table.

#include <cmath>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "ContactRecorder.h"
#include "PhysicsTest.h"
#include "platform/physics/CapsuleCollider.h"

namespace tumble::test {
namespace {

using PhysicsContacts = PhysicsTest;

// Recorders on both objects watch the same impact, so the ball's view and the ground's can be held
// against each other: same speed, opposite signs.
TEST_F(PhysicsContacts, DroppedBallEntersOnceWithItsImpactSpeedAndExitsOnceWhenLifted) {
  GameObject& ground = Ground();
  auto* groundLog = ground.AddComponent<ContactRecorder>();
  Rigidbody& ball = Ball("Ball", {0, 2, 0});
  auto* ballLog = ball.gameObject().AddComponent<ContactRecorder>();

  // Overwritten ahead of each step, so when the loop ends it holds the velocity from just before
  // the step that recorded the first event. The step count ends the loop after two seconds if
  // nothing is ever hit.
  Vector3 before;
  int steps = 0;
  while (ballLog->entries.empty() && steps++ < 2 * kStepsPerSecond) {
    before = ball.velocity();
    Step();
  }
  ASSERT_EQ(ballLog->Count("enter"), 1);
  // A reference into the log's vector: it is read only before the next step, since a new entry may
  // move the old ones.
  const Collision& hit = ballLog->First("enter")->collision;
  // A fall of 1.5 m, from a centre at 2 m to one at 0.5 m, gives about 5.4 m/s at 9.81 m/s².
  EXPECT_GT(before.magnitude(), 5.0f);
  EXPECT_NEAR(hit.relativeVelocity.y, before.y, 1e-4f) << "not the velocity before the step that brought them together";
  EXPECT_EQ(hit.gameObject, &ground);
  EXPECT_EQ(hit.collider, ground.GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
  ASSERT_FALSE(hit.contacts.empty());
  for (const ContactPoint& p : hit.contacts) {
    EXPECT_NEAR(p.normal.y, 1, 1e-3f) << "the normal points from the other collider to this one";
    EXPECT_NEAR(p.point.y, 0, 0.05f);
  }
  ASSERT_EQ(groundLog->Count("enter"), 1);
  const Collision& seen = groundLog->First("enter")->collision;
  EXPECT_EQ(seen.rigidbody, &ball);
  // Each side is given its own velocity less the other's: the ball gets before − 0, the resting
  // ground 0 − before.
  EXPECT_NEAR(seen.relativeVelocity.y, -before.y, 1e-4f);
  EXPECT_NEAR(seen.contacts.front().normal.y, -1, 1e-3f);

  StepSeconds(1);  // rests, bouncing or not: still one enter
  EXPECT_EQ(ballLog->Count("enter"), 1);
  EXPECT_EQ(ballLog->Count("exit"), 0);

  // Thrown up at 8 m/s, the ball is about 2.8 m higher after half a second and still climbing, so
  // it cannot have landed and added a second enter.
  ball.AddForce({0, 8, 0}, ForceMode::VelocityChange);
  StepSeconds(0.5f);
  EXPECT_EQ(ballLog->Count("exit"), 1);
  EXPECT_EQ(groundLog->Count("exit"), 1);
  EXPECT_EQ(ballLog->Count("enter"), 1);
}

// A ragdoll part's collider may sit on a child of the body's object.
TEST_F(PhysicsContacts, ContactsReachTheBodyObjectWhenTheColliderIsOnAChild) {
  Ground();
  GameObject& crate = Make("Crate", {0, 1, 0});
  auto* body = crate.AddComponent<Rigidbody>();
  auto* crateLog = crate.AddComponent<ContactRecorder>();
  GameObject& shell = Make("Shell", {0, 1, 0.2f}, &crate.transform());
  auto* box = shell.AddComponent<BoxCollider>();
  auto* shellLog = shell.AddComponent<ContactRecorder>();
  StepSeconds(1);
  EXPECT_EQ(box->attachedRigidbody(), body);
  // The one contact is reported to both objects, the body's and the collider's own, once each.
  EXPECT_EQ(crateLog->Count("enter"), 1);
  EXPECT_EQ(shellLog->Count("enter"), 1);
  EXPECT_NEAR(shell.transform().position().y, 0.5f, 0.02f) << "the child collider does not carry the body";
}

// A body of two colliders is one compound shape in Bullet: each collider still has its own
// contact, with the points under it.
TEST_F(PhysicsContacts, EachColliderOfABodyEntersWithItsOwnPoints) {
  Ground();
  GameObject& bench = Make("Bench", {0, 1, 0});
  bench.AddComponent<Rigidbody>();
  GameObject& left = Make("Left", {-0.5f, 1, 0}, &bench.transform());
  GameObject& right = Make("Right", {0.5f, 1, 0}, &bench.transform());
  auto* leftBox = left.AddComponent<BoxCollider>();
  auto* rightBox = right.AddComponent<BoxCollider>();
  leftBox->size = rightBox->size = {0.4f, 0.2f, 0.4f};
  auto* leftLog = left.AddComponent<ContactRecorder>();
  auto* rightLog = right.AddComponent<ContactRecorder>();
  StepSeconds(1);
  for (auto [log, box, x] : {std::tuple{leftLog, leftBox, -0.5f}, std::tuple{rightLog, rightBox, 0.5f}}) {
    ASSERT_EQ(log->Count("enter"), 1) << box->gameObject().name;
    const Collision& hit = log->First("enter")->collision;
    ASSERT_FALSE(hit.contacts.empty());
    for (const ContactPoint& p : hit.contacts) {
      EXPECT_EQ(p.thisCollider, box);
      // Each box is 0.4 m wide, so its own points lie within 0.2 m of its centre, and the
      // hundredth on top is tolerance. The nearest side of the other box is 0.8 m away, so a point
      // given to the wrong part fails here.
      EXPECT_NEAR(p.point.x, x, 0.21f) << "a point of the other part";
      EXPECT_NEAR(p.normal.y, 1, 1e-3f);
    }
  }
}

TEST_F(PhysicsContacts, KinematicAndStaticMeetingRaiseNoCollision) {
  GameObject& ground = Ground();
  auto* log = ground.AddComponent<ContactRecorder>();
  Rigidbody& slab = Box("Slab", {0, 0.4f, 0});
  // Set before the first step, so no step runs with the slab as a dynamic body, which would be
  // free to collide with the ground.
  slab.isKinematic = true;
  StepSeconds(0.5f);
  EXPECT_EQ(log->Count("enter"), 0);
}

TEST_F(PhysicsContacts, TriggerEntersOncePerEnteringColliderAndNeverPushes) {
  GameObject& zone = Make("Zone", {0, 0, 0});
  auto* box = zone.AddComponent<BoxCollider>();
  box->size = {2, 2, 2};
  box->isTrigger = true;
  auto* zoneLog = zone.AddComponent<ContactRecorder>();

  // One body of two colliders and a separate ball, gliding through the zone along x.
  GameObject& pair = Make("Pair", {-3, 0, 0});
  pair.AddComponent<SphereCollider>()->radius = 0.3f;
  auto* second = pair.AddComponent<SphereCollider>();
  second->radius = 0.3f;
  second->center = {0, 0, 0.5f};
  auto* pairBody = pair.AddComponent<Rigidbody>();
  auto* pairLog = pair.AddComponent<ContactRecorder>();
  // Starts 1 m behind the pair and moves at the same speed, so the two bodies do not touch and
  // only the zone raises events.
  Rigidbody& ball = Ball("Ball", {-4, 0, -0.4f}, 0.3f);
  for (Rigidbody* b : {pairBody, &ball}) {
    b->useGravity = false;
    b->SetVelocity({4, 0, 0});
  }
  // The zone reaches from x = −1 to 1. At 4 m/s the pair's spheres touch it after 1.7 / 4 = 0.43 s
  // and the ball after 2.7 / 4 = 0.68 s; at 1 s all three are still inside.
  StepSeconds(1);
  EXPECT_EQ(zoneLog->Count("triggerEnter"), 3);
  // The pair's object hears of the zone once for each of its own two colliders; the ball's entry
  // is not its concern.
  EXPECT_EQ(pairLog->Count("triggerEnter"), 2);
  EXPECT_EQ(pairLog->First("triggerEnter")->other, box);
  EXPECT_NEAR(pairBody->velocity().x, 4, 1e-3f) << "a trigger pushed";
  // The pair is clear of the zone once its centre passes x = 1.3, at 1.08 s, and the ball at 1.33
  // s, so by 2.5 s all have left and none has entered twice.
  StepSeconds(1.5f);
  EXPECT_EQ(zoneLog->Count("triggerExit"), 3);
  EXPECT_EQ(zoneLog->Count("triggerEnter"), 3);
}

// Bounding boxes overlap at the corner, the shapes do not.
TEST_F(PhysicsContacts, SpherePassingTheCornerOfATriggerBoxDoesNotEnter) {
  GameObject& zone = Make("Zone", {0, 0, 0});
  auto* box = zone.AddComponent<BoxCollider>();
  box->size = {2, 2, 2};
  box->isTrigger = true;
  auto* log = zone.AddComponent<ContactRecorder>();
  Rigidbody& near = Ball("Near", {1.4f, 1.4f, -3}, 0.5f);   // 0.57 m from the edge x = y = 1
  Rigidbody& grazing = Ball("Grazing", {1.3f, 1.3f, 3}, 0.5f);  // 0.42 m: overlaps
  near.useGravity = grazing.useGravity = false;
  near.SetVelocity({0, 0, 3});
  grazing.SetVelocity({0, 0, -3});
  StepSeconds(2);
  ASSERT_EQ(log->Count("triggerEnter"), 1);
  EXPECT_EQ(log->First("triggerEnter")->other, grazing.gameObject().GetComponent<Collider>());
}

TEST_F(PhysicsContacts, TriggerOnAMovingBodyFollowsIt) {
  GameObject& post = Make("Post", {3, 0.5f, 0});
  post.AddComponent<BoxCollider>();
  GameObject& runner = Make("Runner", {0, 0.5f, 0});
  auto* body = runner.AddComponent<Rigidbody>();
  body->useGravity = false;
  body->SetVelocity({2, 0, 0});
  GameObject& sensor = Make("Sensor", {0, 0.5f, 0}, &runner.transform());
  auto* s = sensor.AddComponent<SphereCollider>();
  s->isTrigger = true;
  // The recorder sits on the body's object while the trigger is on a child, so this also checks
  // that trigger events reach the body.
  auto* log = runner.AddComponent<ContactRecorder>();
  // With a sphere radius and a box half size of 0.5 m, the sensor must travel 2 m to touch the
  // post, which takes 1 s at 2 m/s. The checks at 0.9 s and 1.4 s lie on either side of that.
  StepSeconds(0.9f);
  EXPECT_EQ(log->Count("triggerEnter"), 0);
  StepSeconds(0.5f);
  EXPECT_EQ(log->Count("triggerEnter"), 1);
  EXPECT_EQ(log->First("triggerEnter")->other, post.GetComponent<Collider>());
}

TEST_F(PhysicsContacts, LayersSetNotToCollidePassThroughEachOther) {
  LayerMask::SetLayerName(8, "Ghost");
  LayerMask::SetLayerName(9, "Ground");
  LayerMask::SetCollision(8, 9, false);
  GameObject& ground = Ground();
  ground.layer = 9;
  Rigidbody& ghost = Ball("Ghost", {0, 1, 0});
  ghost.gameObject().layer = 8;
  Rigidbody& solid = Ball("Solid", {3, 1, 0});
  auto* log = ghost.gameObject().AddComponent<ContactRecorder>();
  StepSeconds(1);
  // A free fall of 1 s from y = 1 ends near −3.9, far below the ground, while the solid ball
  // beside it shows that the ground does hold other layers.
  EXPECT_LT(ghost.transform().position().y, -1.0f);
  EXPECT_NEAR(solid.transform().position().y, 0.5f, 0.02f);
  EXPECT_TRUE(log->entries.empty());

  // A layer changed at run time takes effect too.
  ghost.transform().SetPosition({0, 1, 0});
  // Clears the speed gained in the fall, about 9.8 m/s, so that the second drop starts from rest
  // like the first.
  ghost.SetVelocity({});
  // Only the pair of layers 8 and 9 was switched off, so on layer 0 the ball meets the ground
  // again.
  ghost.gameObject().layer = 0;
  StepSeconds(1);
  EXPECT_NEAR(ghost.transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsContacts, DisabledColliderLeavesQuietlyAndEntersAgainWhenBack) {
  Ground();
  // Starts at its resting height, already touching, so a fifth of a second is enough for the first
  // enter.
  Rigidbody& ball = Ball("Ball", {0, 0.5f, 0});
  auto* log = ball.gameObject().AddComponent<ContactRecorder>();
  StepSeconds(0.2f);
  ASSERT_EQ(log->Count("enter"), 1);
  auto* sphere = ball.gameObject().GetComponent<Collider>();
  sphere->SetEnabled(false);
  Step(2);
  EXPECT_EQ(log->Count("exit"), 0);
  // With its collider off the ball sinks a little in those two steps. Putting it back at rest
  // makes the next contact start from a touch and not from inside the ground.
  ball.transform().SetPosition({0, 0.5f, 0});
  ball.SetVelocity({});
  sphere->SetEnabled(true);
  Step(3);
  // The first enter plus one for the return: a collider switched back on counts as a new contact,
  // though no exit closed the old one.
  EXPECT_EQ(log->Count("enter"), 2);
}

}  // namespace
}  // namespace tumble::test
