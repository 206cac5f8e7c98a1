// Debug drawing of colliders and joints, collected headless.

#include <gtest/gtest.h>

#include "PhysicsTest.h"
#include "platform/core/DebugDraw.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/ConfigurableJoint.h"

namespace tumble::test {
namespace {

class PhysicsGizmos : public PhysicsTest {
 protected:
  // The debug drawing state is static, so it is reset here to keep one test's flag and lines from
  // reaching the next.
  ~PhysicsGizmos() override {
    DebugDraw::enabled = false;
    DebugDraw::Clear();
  }
};

TEST_F(PhysicsGizmos, OutlinesCollidersAndJointFramesWhileDebugDrawingIsOn) {
  GameObject& crate = Make("Crate", {0, 1, 0});
  crate.AddComponent<BoxCollider>()->size = {2, 2, 2};
  GameObject& pill = Make("Pill", {5, 1, 0});
  pill.AddComponent<CapsuleCollider>();
  pill.AddComponent<Rigidbody>();
  pill.AddComponent<ConfigurableJoint>()->anchor = {0, 1, 0};

  // Drops anything collected earlier, so the empty check sees only this run.
  DebugDraw::Clear();
  scene().RunDrawGizmos();
  EXPECT_TRUE(DebugDraw::lines().empty()) << "drew while debug drawing is off";

  DebugDraw::enabled = true;
  scene().RunDrawGizmos();
  // 12 box edges, 4 capsule sides, 3 joint axes.
  EXPECT_EQ(DebugDraw::lines().size(), 12u + 4u + 3u);
  EXPECT_EQ(DebugDraw::spheres().size(), 2u);
  bool corner = false;
  // The crate is 2 wide around (0, 1, 0), so its lowest corner is (-1, 0, -1).
  for (const DebugDraw::Line& l : DebugDraw::lines()) corner = corner || (l.from == Vector3{-1, 0, -1});
  EXPECT_TRUE(corner) << "the box outline is not at the box";
  // Index 16 is the first line after the 12 box edges and 4 capsule sides, so this relies on that
  // drawing order. The anchor lies 1 above the pill at (5, 1, 0).
  const DebugDraw::Line& jointX = DebugDraw::lines()[16];
  EXPECT_EQ(jointX.from, (Vector3{5, 2, 0}));
  EXPECT_EQ(jointX.color, Color::Red());
}

}  // namespace
}  // namespace tumble::test
