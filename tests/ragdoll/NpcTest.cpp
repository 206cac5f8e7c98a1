// The character without input: it keeps its balance, takes no notice of the input the
// player is given, and hops at its own jump speed every 0.2 s.
#include <gtest/gtest.h>

#include <vector>

#include "RagdollLab.h"
#include "platform/core/Time.h"

namespace tumble::test {
namespace {

TEST(RagdollNpcTest, BalancesIgnoresThePlayersInputAndHopsEvery02Seconds) {
  Scenario s("ragdoll_lab");
  WobControllerProbe npc(Controller(s, "Npc1"));
  const float jumpForce = npc.controller().jumpForce;
  ASSERT_FLOAT_EQ(jumpForce, 5.0f) << "the prefab's hop speed";
  s.Seconds(1.0f);
  const Vector3 start = RootTransform(s, "Npc1").position();
  const Quaternion facing = npc.Joint(WobController::kRoot).targetRotation;

  // Everything held for the player, who walks off away from the other character and jumps.
  s.SetAxis("Vertical", -1.0f);
  s.SetAxis("Horizontal", -1.0f);
  s.SetAxis("Jump", 1.0f);
  std::vector<double> hops;
  bool balanced = true;
  for (int i = 0; i < 5 * 60; ++i) {
    s.Frames(1);
    // The hop task runs after the frame pass, when no physics step follows in the frame:
    // a hop shows as the root's vertical velocity being exactly the hop speed.
    const float vy = RootBody(s, "Npc1").velocity().y;
    if (vy == (RootTransform(s, "Npc1").up() * jumpForce).y) hops.push_back(Time::time);
    balanced = balanced && npc.balanced() && !npc.isRagdoll();
  }
  EXPECT_TRUE(balanced);
  EXPECT_LT(TiltDegrees(RootTransform(s, "Npc1")), 10.0f);

  ASSERT_GE(hops.size(), 24u);
  EXPECT_LE(hops.size(), 26u);
  for (size_t i = 1; i < hops.size(); ++i) EXPECT_NEAR(hops[i] - hops[i - 1], 0.2, 0.02) << "hop " << i;

  EXPECT_FALSE(npc.moveAxisUsed());
  EXPECT_FALSE(npc.isKeyDown());
  EXPECT_FALSE(npc.jumpAxisUsed());
  EXPECT_FALSE(npc.controller().jumping || npc.controller().isJumping || npc.controller().inAir);
  EXPECT_EQ(npc.Joint(WobController::kRoot).targetRotation, facing) << "never turns";
  EXPECT_LT(Vector3::Distance(Flat(RootTransform(s, "Npc1").position()), Flat(start)), 0.3f) << "stays where it was";
  EXPECT_GT(Vector3::Distance(Flat(RootTransform(s).position()), Vector3::Zero()), 20.0f) << "the player did move";
  EXPECT_TRUE(s.AllFinite());
}

}  // namespace
}  // namespace tumble::test
