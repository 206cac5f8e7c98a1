// Physics::Raycast through the engine: layers, length, triggers.

#include <gtest/gtest.h>

#include "PhysicsTest.h"
#include "platform/physics/Physics.h"

namespace tumble::test {
namespace {

// Boxes stacked on the y axis for rays cast down from y = 10: the ground's top at 0, the crate
// from 1.5 to 2.5, and a trigger centred at 4 that the rays must pass through.
class PhysicsRaycast : public PhysicsTest {
 protected:
  PhysicsRaycast() {
    LayerMask::SetLayerName(8, "Ground");
    GameObject& ground = Ground();
    ground.layer = 8;
    crate_ = &Box("Crate", {0, 2, 0});
    // Kinematic, so gravity leaves it in place when a test steps.
    crate_->isKinematic = true;
    GameObject& zone = Make("Zone", {0, 4, 0});
    auto* trigger = zone.AddComponent<BoxCollider>();
    trigger->isTrigger = true;
  }

  Rigidbody* crate_;
};

TEST_F(PhysicsRaycast, HitsTheNearestColliderOnTheMaskedLayers) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, crate_->gameObject().GetComponent<Collider>()) << "the trigger above it was hit";
  EXPECT_EQ(hit.rigidbody, crate_);
  // From y = 10 down to the crate's top at 2 + 0.5.
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
  EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);

  const int ground = LayerMask::GetMask({"Ground"});
  // The mask drops the crate, which is on the same line. The direction has length 2, yet the
  // distance below is still 10: it counts world units, not multiples of the direction.
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -2, 0}, hit, Mathf::kInfinity, ground));
  EXPECT_EQ(hit.transform->gameObject().name, "Ground");
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_NEAR(hit.distance, 10, 1e-3f);
}

TEST_F(PhysicsRaycast, StopsAtItsLength) {
  struct Case {
    float length;
    bool hits;
  };
  // The crate's top is 7.5 away, so 7.4 falls just short and 7.6 just reaches it.
  for (const Case c : {Case{7.4f, false}, Case{7.6f, true}, Case{0, false}}) {
    EXPECT_EQ(Physics::Raycast({0, 10, 0}, {0, -1, 0}, c.length), c.hits) << "length " << c.length;
  }
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, 0, 0}, 100)) << "a ray without a direction";
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, 1, 0}, 100));
}

TEST_F(PhysicsRaycast, SeesBodiesWhereTheyMovedAndAddedBeforeAnyStep) {
  Box("Late", {5, 3, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({5, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.transform->gameObject().name, "Late");
  // The move is carried out by the step: the centre goes to y = 1, so the top is at 1.5.
  crate_->MovePosition({0, 1, 0});
  Step();
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
}

// While a scene loads, its components ray-cast into their own world; a load that fails
// hands the rays back to the scene that runs on.
TEST_F(PhysicsRaycast, GoesToTheNewestSceneAndBackWhenThatSceneGoes) {
  RaycastHit hit;
  {
    // The inner block destroys this scene before the last ray is cast. The name of the object hit
    // tells which scene's world answered.
    Scene loading("loading");
    GameObject& shelf = loading.CreateGameObject("Shelf");
    shelf.transform().SetPosition({0, 6, 0});
    shelf.AddComponent<BoxCollider>();
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.transform->gameObject().name, "Shelf");
  }
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody, crate_);
}

}  // namespace
}  // namespace tumble::test
