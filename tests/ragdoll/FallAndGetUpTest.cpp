// Losing and regaining balance on the real rig: lifted above the ground ray the player goes
// limp at once, falls, and stands up again by itself or on the jump input.
#include <gtest/gtest.h>

#include <cmath>

#include "RagdollLab.h"

namespace tumble::test {
namespace {

using W = WobController;

class RagdollFallTest : public ::testing::Test {
 protected:
  RagdollFallTest() : s("ragdoll_lab"), probe(Controller(s)) { s.Seconds(1.0f); }

  float RootHeight() { return RootTransform(s).position().y; }
  bool Limp() { return probe.isRagdoll() && !probe.balanced(); }
  bool Standing() { return probe.balanced() && !probe.isRagdoll(); }

  // Lifts the whole character so the ground lies 5.1 m below its root, beyond the ray.
  void Lift() {
    ASSERT_TRUE(Standing());
    s.Object("Player").transform().SetPosition({0, 4, 0});
    s.Frames(1);
    EXPECT_TRUE(Limp()) << "no ground below: limp in the first frame";
    EXPECT_FLOAT_EQ(probe.Joint(W::kRoot).angularXDrive.positionSpring, 25.0f);
    s.Frames(3);
    EXPECT_GT(RootHeight(), 4.5f) << "the bodies were moved with their object";
    EXPECT_GT(s.Object(kPlayerLeftFoot).transform().position().y, 3.5f);
  }

  // Settled at standing height again and holding it. The stiff drives of the get-up
  // unfold a crumpled body fast enough to bounce it up first.
  void ExpectStandsAgain(float withinSeconds) {
    EXPECT_TRUE(RunUntilHeldFor(s, withinSeconds, 30, [&] {
      return Standing() && RootHeight() > 0.95f && RootHeight() < 1.2f && RootBody(s).velocity().magnitude() < 0.5f;
    })) << "root at " << RootHeight();
    bool held = true;
    float low = 10.0f;
    for (int i = 0; i < 120; ++i) {
      s.Frames(1);
      held = held && Standing();
      low = std::fmin(low, RootHeight());
    }
    EXPECT_TRUE(held);
    EXPECT_GT(low, 0.9f);
    EXPECT_LT(TiltDegrees(RootTransform(s)), 10.0f);
    EXPECT_TRUE(s.AllFinite());
  }

  Scenario s;
  WobControllerProbe probe;
};

TEST_F(RagdollFallTest, LiftedAboveTheRayItGoesLimpLandsAndGetsUpOnceNearlyStill) {
  Lift();
  ASSERT_TRUE(s.RunUntil(2.0f, [&] { return RootHeight() < 1.5f; })) << "falls back down";
  // The get-up happens in the frame pass that first sees the root slower than 1 m/s; no
  // physics step runs after that pass within the frame, so the speed it saw is still there.
  float speedAtGetUp = -1.0f;
  ASSERT_TRUE(s.RunUntil(5.0f, [&] {
    if (Standing()) speedAtGetUp = RootBody(s).velocity().magnitude();
    return Standing();
  }));
  EXPECT_LT(speedAtGetUp, 1.0f);
  EXPECT_FLOAT_EQ(probe.Joint(W::kRoot).angularXDrive.positionSpring, 5000.0f);
  EXPECT_FLOAT_EQ(probe.Joint(W::kLowerLeftLeg).angularYZDrive.positionSpring, 500.0f);
  ExpectStandsAgain(4.0f);
}

TEST_F(RagdollFallTest, WithoutAutoGetUpItStaysLimpUntilTheJumpInput) {
  s.SetField("Player", "WobController", "autoGetUpWhenPossible", false);
  Lift();
  bool stayedLimp = true;
  for (int i = 0; i < 4 * 60; ++i) {
    s.Frames(1);
    stayedLimp = stayedLimp && Limp();
  }
  EXPECT_TRUE(stayedLimp);
  EXPECT_LT(RootHeight(), 1.0f);
  EXPECT_LT(RootBody(s).velocity().magnitude(), 1.0f) << "lying still, yet not getting up";

  s.SetAxis("Jump", 1.0f);
  EXPECT_TRUE(s.RunUntil(0.1f, [&] { return Standing(); })) << "the jump input gets it up";
  EXPECT_FALSE(probe.controller().jumping) << "the get-up press does not also jump";
  s.Seconds(0.5f);
  EXPECT_FALSE(probe.controller().isJumping || probe.controller().inAir) << "a held press acts once";
  s.SetAxis("Jump", 0.0f);
  ExpectStandsAgain(4.0f);
}

}  // namespace
}  // namespace tumble::test
