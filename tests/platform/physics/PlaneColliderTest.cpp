// The endless ground plane: where its object puts it, what lands on it, rays, and a plane
// put under a body.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContactRecorder.h"
#include "PhysicsTest.h"
#include "platform/core/Quaternion.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PlaneCollider.h"

namespace tumble::test {
namespace {

class PhysicsPlane : public PhysicsTest {
 protected:
  PlaneCollider& Plane(const Vector3& position, const Quaternion& rotation = Quaternion()) {
    GameObject& o = Make("Plane", position);
    o.transform().SetRotation(rotation);
    return *o.AddComponent<PlaneCollider>();
  }

  static float Height(const PlaneCollider& plane, const Vector3& point) {
    return Vector3::Dot(point - plane.transform().position(), plane.transform().up());
  }
};

struct PlaneCase {
  std::string name;
  Vector3 position;
  Quaternion rotation;
  Vector3 along;  // where the ball comes down, from the plane's object, in the plane
};

class PhysicsPlaneLanding : public PhysicsPlane, public ::testing::WithParamInterface<PlaneCase> {};

TEST_P(PhysicsPlaneLanding, ABallLandsOnItAndRollsOnItsSurface) {
  const PlaneCase& c = GetParam();
  PlaneCollider& plane = Plane(c.position, c.rotation);
  Rigidbody& ball = Ball("Ball", c.position + c.rotation * (c.along + Vector3(0, 1.5f, 0)), 0.25f);
  auto* log = ball.gameObject().AddComponent<ContactRecorder>();
  StepSeconds(1.5f);

  ASSERT_EQ(log->Count("enter"), 1);
  const Collision& hit = log->First("enter")->collision;
  EXPECT_EQ(hit.collider, &plane);
  EXPECT_EQ(hit.rigidbody, nullptr);
  ASSERT_FALSE(hit.contacts.empty());
  EXPECT_NEAR(Vector3::Dot(hit.contacts.front().normal, plane.transform().up()), 1.0f, 1e-4f);
  EXPECT_NEAR(Height(plane, ball.transform().position()), 0.25f, 2e-3f) << "resting on the surface, not in it";
}

INSTANTIATE_TEST_SUITE_P(
    Poses, PhysicsPlaneLanding,
    ::testing::Values(PlaneCase{"AtTheOrigin", {0, 0, 0}, Quaternion(), {0, 0, 0}},
                      PlaneCase{"RaisedAndFarOut", {0, 2, 0}, Quaternion(), {3000, 0, -2000}},
                      PlaneCase{"Tilted", {1, 0, -1}, Quaternion::Euler(0, 0, 25), {0, 0, 0}}),
    [](const ::testing::TestParamInfo<PlaneCase>& info) { return info.param.name; });

// Set down touching, a box must get contacts under all its corners at once: found one a
// step, it tips onto the first corner found before the others hold it (a ragdoll's feet
// then wobble it off balance).
TEST_F(PhysicsPlane, BoxesSetDownFlatStayFlat) {
  Plane({0, 0, 0});
  const Vector3 sizes[] = {{0.12f, 0.08f, 0.26f}, {0.2f, 1.0f, 0.2f}};  // a foot, a post
  std::vector<Rigidbody*> boxes;
  for (const Vector3& size : sizes) {
    boxes.push_back(&Box("Box", {3.0f * static_cast<float>(boxes.size()), size.y / 2, 0}, size));
  }
  float worst = 0.0f;
  for (int i = 0; i < 3 * kStepsPerSecond; ++i) {
    Step();
    for (Rigidbody* box : boxes) worst = std::max(worst, Quaternion::Angle(box->transform().rotation(), Quaternion()));
  }
  EXPECT_LT(worst, 0.2f) << "degrees of tilt";
}

TEST_F(PhysicsPlane, EvenAVeryFastBodyEndsUpAboveIt) {
  Plane({0, 0, 0});
  Rigidbody& ball = Ball("Ball", {0, 3, 0}, 0.25f);
  ball.AddForce({0, -200, 0}, ForceMode::VelocityChange);  // 4 m a step: past the surface in one
  StepSeconds(2);
  EXPECT_GT(ball.transform().position().y, 0.2f);
}

TEST_F(PhysicsPlane, RaysHitItAnywhereFromAbove) {
  PlaneCollider& plane = Plane({0, -1, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({4000, 9, -2500}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, &plane);
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_NEAR(hit.distance, 10, 1e-3f);
  EXPECT_NEAR(hit.point.x, 4000, 1e-2f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({0, 9, 0}, {1, 0, 0}, 1000)) << "a ray along it, above it";
}

// As a trigger the plane is a half-space: a body entering it falls on and is told once.
TEST_F(PhysicsPlane, AsATriggerBodiesFallIntoItAndAreToldOnce) {
  PlaneCollider& below = Plane({0, -1, 0});
  below.isTrigger = true;
  Rigidbody& ball = Ball("Ball", {5, 1, 0}, 0.25f);
  auto* log = ball.gameObject().AddComponent<ContactRecorder>();
  StepSeconds(0.4f);
  EXPECT_EQ(log->Count("triggerEnter"), 0) << "still above it, though inside its bounds";
  StepSeconds(1.1f);

  EXPECT_LT(ball.transform().position().y, -3.0f) << "it fell through";
  EXPECT_EQ(log->Count("triggerEnter"), 1);
  EXPECT_EQ(log->Count("triggerExit"), 0);
  EXPECT_EQ(log->Count("enter"), 0);
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

// A body cannot carry an endless plane: it is left out of the body, which falls on as if it
// were not there, and the error says which objects.
TEST_F(PhysicsPlane, UnderABodyItCollidesWithNothingAndSaysSo) {
  Plane({0, 0, 0});
  Rigidbody& raft = Ball("Raft", {0, 3, 0}, 0.25f);
  GameObject& deck = Make("Deck", {0, 2, 0}, &raft.transform());
  deck.AddComponent<PlaneCollider>();
  Rigidbody& pebble = Ball("Pebble", {2, 2.5f, 0}, 0.05f);
  StepSeconds(1.5f);

  EXPECT_EQ(Debug::CountErrors(), 1u);
  ASSERT_FALSE(Debug::Captured().empty());
  EXPECT_NE(Debug::Captured().back().text.find("PlaneCollider on 'Raft/Deck' cannot move with the Rigidbody on 'Raft'"),
            std::string::npos)
      << Debug::Captured().back().text;
  EXPECT_NEAR(raft.transform().position().y, 0.25f, 2e-3f) << "it landed on the ground plane";
  EXPECT_LT(pebble.transform().position().y, 1.0f) << "the stray plane held nothing up";
}

}  // namespace
}  // namespace tumble::test
