#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/core/Transform.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

struct Walk {
  const char* name;
  // Sets the input for the frame that starts at t seconds.
  std::function<void(Scenario&, float t)> input;
};

// Ten seconds of ordinary play from the start point: the player stays on the level (no
// out-of-bounds volume puts it back) and is standing at the end.
class ArenaWalkTest : public ::testing::TestWithParam<Walk> {};

TEST_P(ArenaWalkTest, StaysOnTheLevelAndEndsStanding) {
  Scenario s("arena");
  s.Seconds(1.0f);
  int frames = 0;
  int standing = 0;
  float lowest = 100.0f;
  bool putBack = false;
  float lastY = s.Object("Player/Root").transform().position().y;
  const float seconds = 10.0f;
  for (float t = 0.0f; t < seconds; t += s.frameDt()) {
    GetParam().input(s, t);
    s.Frames(1);
    const float y = s.Object("Player/Root").transform().position().y;
    lowest = std::fmin(lowest, y);
    putBack = putBack || y > lastY + 2.0f;
    lastY = y;
    ++frames;
    if (s.Flag("Player", "balanced") && !s.Flag("Player", "isRagdoll")) ++standing;
  }
  for (const char* axis : {"Vertical", "Horizontal", "Mouse X", "Jump"}) s.SetAxis(axis, 0.0f);
  s.Seconds(2.0f);
  const double fraction = static_cast<double>(standing) / frames;
  std::printf("%s: standing %.1f %% of the time, root never below %.2f m\n", GetParam().name, fraction * 100.0, lowest);
  RecordProperty("standingFraction", std::to_string(fraction));
  EXPECT_FALSE(putBack);
  EXPECT_GT(lowest, -1.0f);
  EXPECT_GT(fraction, 0.8);
  EXPECT_TRUE(s.Flag("Player", "balanced"));
  EXPECT_GT(s.Object("Player/Root").transform().position().y, 0.8f);
  EXPECT_TRUE(s.AllFinite());
}

INSTANTIATE_TEST_SUITE_P(
    Arena, ArenaWalkTest,
    ::testing::Values(
        Walk{"Straight", [](Scenario& s, float) { s.SetAxis("Vertical", 1.0f); }},
        // The camera turned steadily while walking: about 30 degrees a second, a circle
        // of some 12 m across.
        Walk{"Circle",
             [](Scenario& s, float) {
               s.SetAxis("Vertical", 1.0f);
               s.SetAxis("Mouse X", 0.1f);
             }},
        Walk{"JumpEveryThreeSeconds",
             [](Scenario& s, float t) {
               s.SetAxis("Vertical", 1.0f);
               const float phase = std::fmod(t, 3.0f);
               s.SetAxis("Jump", phase > 1.5f && phase < 1.6f ? 1.0f : 0.0f);
             }}),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tumble::test
