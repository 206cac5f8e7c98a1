#include <gtest/gtest.h>

#include <limits>

#include "PhysicsTest.h"
#include "platform/core/Mathf.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RaycastHit.h"

namespace tumble::test {
namespace {

class PhysicsKinematic : public PhysicsTest {
 protected:
  // A kinematic slab whose top face is at y = 0, streamed along -z by its velocity each step.
  Rigidbody& Floor(const Vector3& position = {0, -0.5f, 0}) {
    Rigidbody& floor = Box("Floor", position, {10, 1, 40});
    floor.isKinematic = true;
    floor.GetComponent<BoxCollider>()->friction = 1.0f;
    return floor;
  }
  void StepStreaming(Rigidbody& floor, int steps, float speed = 7.0f) {
    for (int i = 0; i < steps; ++i) {
      floor.SetVelocity({0, 0, -speed});
      Step();
    }
  }
  Rigidbody& KinematicBox(const std::string& name, const Vector3& position, Transform* parent) {
    GameObject& o = Make(name, position, parent);
    o.AddComponent<BoxCollider>();
    auto* body = o.AddComponent<Rigidbody>();
    body->isKinematic = true;
    return *body;
  }
};

TEST_F(PhysicsKinematic, AGivenVelocityMovesItExactlyAndCarriesWhatStandsOnIt) {
  Rigidbody& floor = Floor();
  Rigidbody& crate = Box("Crate", {-2, 0.5f, 0});
  GameObject& runner = Make("Runner", {2, 1, 0});
  auto* capsule = runner.AddComponent<CapsuleCollider>();
  capsule->friction = 0.0f;
  auto* runnerBody = runner.AddComponent<Rigidbody>();
  runnerBody->constraints = RigidbodyConstraints::FreezeRotation;
  Step(10);

  float z = floor.transform().position().z;
  for (int i = 0; i < 100; ++i) {
    StepStreaming(floor, 1);
    const float now = floor.transform().position().z;
    ASSERT_NEAR(z - now, 7.0f * kStep, 2e-5f) << "step " << i;
    z = now;
  }
  EXPECT_FLOAT_EQ(floor.velocity().z, -7.0f);
  EXPECT_FLOAT_EQ(floor.position().z, floor.transform().position().z);
  EXPECT_NEAR(crate.velocity().z, -7.0f, 0.05f) << "friction carries the crate along";
  EXPECT_NEAR(runner.transform().position().z, 0.0f, 0.01f) << "a frictionless body stays where it stands";

  // Given nothing, it is held again.
  Step(5);
  EXPECT_FLOAT_EQ(floor.transform().position().z, z);
  EXPECT_FLOAT_EQ(floor.velocity().z, 0.0f);

  // Given a velocity that is no number, it stays where it is and says so.
  floor.SetVelocity({0, 0, std::numeric_limits<float>::quiet_NaN()});
  Step();
  EXPECT_FLOAT_EQ(floor.transform().position().z, z);
  EXPECT_EQ(Debug::CountErrors(), 1u);
}

TEST_F(PhysicsKinematic, AGivenAngularVelocityTurnsItAndWhatWasNotGivenStaysStill) {
  Rigidbody& wheel = KinematicBox("Wheel", {0, 3, 0}, nullptr);
  Step();
  for (int i = 0; i < 25; ++i) {
    wheel.SetAngularVelocity({0, Mathf::kPi, 0});  // half a turn a second
    Step();
  }
  EXPECT_NEAR(Quaternion::Angle(wheel.transform().rotation(), Quaternion::Euler(0, 90, 0)), 0, 0.5f);
  EXPECT_NEAR(wheel.transform().position().magnitude(), 3.0f, 1e-5f) << "no velocity given: it stays in place";
}

TEST_F(PhysicsKinematic, ABodyBelowAMovingOneIsCarriedAndCollidesWhereItIsDrawn) {
  Rigidbody& floor = Floor();
  Rigidbody& cube = KinematicBox("Cube", {0, 0.55f, 5}, &floor.transform());
  // Under an object without a body, as a swinging obstacle hangs under its pivot.
  GameObject& pivot = Make("Pivot", {3, 2, 5}, &floor.transform());
  Rigidbody& ball = KinematicBox("Ball", {3, 0.55f, 5}, &pivot.transform());
  Rigidbody& target = Box("Target", {0, 0.5f, 0});
  target.GetComponent<BoxCollider>()->friction = 0.0f;  // left behind by the floor, not carried
  Step(5);

  for (int i = 0; i < 20; ++i) {
    StepStreaming(floor, 1);
    for (Rigidbody* b : {&cube, &ball}) {
      const Vector3 drawn = b->transform().position();
      ASSERT_NEAR((b->position() - drawn).magnitude(), 0.0f, 1e-4f) << b->gameObject().name << " at step " << i;
      ASSERT_NEAR(b->velocity().z, -7.0f, 1e-3f) << "it moves at the speed of what carries it";
    }
  }
  EXPECT_NEAR(cube.transform().localPosition().z, 5.0f, 1e-4f) << "its place on the floor stays";
  EXPECT_NEAR(ball.transform().position().z, floor.transform().position().z + 5.0f, 1e-4f);

  // The cube meets the crate standing in its way when it is drawn there, and pushes it off at its speed.
  StepStreaming(floor, 15);
  EXPECT_LT(target.velocity().z, -5.0f);
  EXPECT_LT(target.transform().position().z, cube.transform().position().z - 0.95f);
}

TEST_F(PhysicsKinematic, ABodyBelowASimulatedOneFollowsIt) {
  Rigidbody& falling = Box("Falling", {0, 20, 0});
  Rigidbody& rider = KinematicBox("Rider", {0, 21.5f, 0}, &falling.transform());
  Step(40);
  ASSERT_LT(falling.transform().position().y, 18.0f);
  // Placed where its parent puts it at each step's start: one step's fall behind at most.
  const float fallPerStep = -falling.velocity().y * kStep;
  EXPECT_NEAR(rider.position().y, rider.transform().position().y, fallPerStep + 1e-3f);
  EXPECT_NEAR(rider.transform().position().y - falling.transform().position().y, 1.5f, 1e-4f);
}

TEST_F(PhysicsKinematic, AMovedChildColliderIsReportedAndAReparentedOneJoinsItsNewBody) {
  Rigidbody& floor = Floor();
  GameObject& post = Make("Post", {2, 1, 4}, &floor.transform());
  post.AddComponent<BoxCollider>();
  Step(3);

  // Written with the place it already has: nothing moved.
  post.transform().SetLocalPosition(post.transform().localPosition());
  StepStreaming(floor, 3);
  EXPECT_EQ(Debug::CountErrors(), 0u);

  for (int i = 0; i < 3; ++i) {
    post.transform().SetLocalPosition(post.transform().localPosition() + Vector3{0.5f, 0, 0});
    StepStreaming(floor, 1);
  }
  ASSERT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains("BoxCollider on 'Floor/Post' moved against its body on 'Floor'")) << "once, naming both";

  Debug::ClearCapture();
  Rigidbody& cart = KinematicBox("Cart", {-20, 0.5f, 0}, nullptr);
  post.transform().SetParent(&cart.transform(), false);
  post.transform().SetLocalPosition({0, 1, 0});
  Step();
  EXPECT_EQ(post.GetComponent<BoxCollider>()->attachedRigidbody(), &cart);
  RaycastHit hit;
  ASSERT_TRUE(world().Raycast({-20, 5, 0}, Vector3::Down(), 10, ~0, &hit));
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f) << "the post stands on the cart";
  EXPECT_EQ(Debug::CountErrors(), 0u) << "a collider given to another body is no move against its body";
}

}  // namespace
}  // namespace tumble::test
