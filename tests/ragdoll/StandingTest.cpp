/*
 * Runs the lab scene for a minute without input and checks the player's root after each frame, so
 * that a passing dip, lean or loss of balance fails the test even if the character recovers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Transform.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

float TiltDegrees(const Transform& t) {
  return std::acos(std::fmin(1.0f, std::fmax(-1.0f, t.up().y))) * 57.29578f;
}

TEST(RagdollStandingTest, WithNoInputThePlayerStaysBalancedForAMinute) {
  Scenario s("ragdoll_lab");
  s.Seconds(1.0f);  // settle from the authored pose
  const Transform& root = s.Object("Player/Root").transform();
  // Both heights start beyond the accepted range, so the first normal sample replaces them.
  float low = 10.0f, high = -10.0f, maxTilt = 0.0f;
  bool alwaysBalanced = true;
  for (int i = 0; i < 60 * 60; ++i) {
    s.Frames(1);
    low = std::fmin(low, root.position().y);
    high = std::fmax(high, root.position().y);
    maxTilt = std::fmax(maxTilt, TiltDegrees(root));
    alwaysBalanced = alwaysBalanced && s.Flag("Player", "balanced") && !s.Flag("Player", "isRagdoll");
  }
  EXPECT_TRUE(alwaysBalanced);
  EXPECT_GT(low, 0.95f);
  EXPECT_LT(high, 1.2f);
  EXPECT_LT(maxTilt, 8.0f);
  EXPECT_TRUE(s.AllFinite());
}

}  // namespace
}  // namespace tumble::test
