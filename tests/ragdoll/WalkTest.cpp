// Walking on the real rig: held forward input walks the player along the camera's forward
// with alternating steps, releasing stops it with the legs back at rest, and a push that
// carries the centre of mass past the feet starts a walk that stops once it is back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RagdollLab.h"
#include "platform/core/Time.h"

namespace tumble::test {
namespace {

using W = WobController;

class RagdollWalkTest : public ::testing::Test {
 protected:
  RagdollWalkTest() : s("ragdoll_lab"), probe(Controller(s)) { s.Seconds(1.0f); }

  bool Standing() { return probe.balanced() && !probe.isRagdoll(); }
  bool Walking() { return probe.walkForward() || probe.walkBackward(); }
  float LegsFromRest() {
    float worst = 0.0f;
    for (int j = W::kUpperRightLeg; j <= W::kLowerLeftLeg; ++j) {
      worst = std::fmax(worst, Quaternion::Angle(probe.Joint(j).targetRotation, probe.RestTarget(j)));
    }
    return worst;
  }

  Scenario s;
  WobControllerProbe probe;
};

// One run of physics steps with the same step in progress.
struct StepRun {
  char side;  // 'R', 'L' or '-'
  int steps;
};

std::vector<StepRun> Runs(const std::string& sides) {
  std::vector<StepRun> runs;
  for (char c : sides) {
    if (runs.empty() || runs.back().side != c) runs.push_back({c, 0});
    ++runs.back().steps;
  }
  return runs;
}

TEST_F(RagdollWalkTest, HeldForwardWalksAlongTheCameraInAlternatingStepsForTenSeconds) {
  std::string sides;
  s.runner().afterFixedStep = [&] { sides += probe.stepRight() ? 'R' : probe.stepLeft() ? 'L' : '-'; };
  const Vector3 start = RootTransform(s).position();
  s.SetAxis("Vertical", 1.0f);
  s.Frames(1);
  EXPECT_TRUE(probe.walkForward());
  EXPECT_TRUE(probe.isKeyDown());
  EXPECT_TRUE(probe.moveAxisUsed());

  bool alwaysStanding = true;
  float low = 10.0f, maxTilt = 0.0f;
  for (int i = 0; i < 10 * 60; ++i) {
    s.Frames(1);
    alwaysStanding = alwaysStanding && Standing() && probe.walkForward();
    low = std::fmin(low, RootTransform(s).position().y);
    maxTilt = std::fmax(maxTilt, TiltDegrees(RootTransform(s)));
  }
  EXPECT_TRUE(alwaysStanding);
  EXPECT_GT(low, 0.55f);
  EXPECT_LT(maxTilt, 35.0f);
  const Vector3 moved = RootTransform(s).position() - start;
  EXPECT_GT(moved.z, 80.0f) << "close to the 10 m/s of full input";
  EXPECT_LT(FlatAngleDegrees(moved, Vector3::Forward()), 3.0f) << "along the camera's flattened forward, +z";

  // The right foot starts in front, so the first step is the left one; from then on the
  // steps alternate without a gap, each lasting the step duration.
  const auto runs = Runs(sides.substr(sides.find_first_not_of('-')));
  ASSERT_GT(runs.size(), 40u);
  EXPECT_EQ(runs.front().side, 'L');
  const float dt = Time::fixedDeltaTime;
  for (size_t i = 0; i + 1 < runs.size(); ++i) {  // the last run is cut off by the end of the test
    EXPECT_NE(runs[i].side, '-') << "run " << i;
    if (i > 0) {  // the first run started with the walk
      EXPECT_NE(runs[i].side, runs[i - 1].side) << "run " << i;
      EXPECT_GE(runs[i].steps * dt, 0.2f - dt / 2) << "run " << i;
    }
    EXPECT_LE(runs[i].steps * dt, 0.2f + 1.5f * dt) << "run " << i;
  }

  // Releasing the input ends the input's walk at once; the centre of mass may still carry
  // the character a step or two before it stands still with its legs at rest.
  s.SetAxis("Vertical", 0.0f);
  s.Frames(2);
  EXPECT_FALSE(probe.isKeyDown());
  EXPECT_FALSE(probe.moveAxisUsed());
  EXPECT_TRUE(RunUntilHeldFor(s, 3.0f, 30, [&] { return !Walking() && LegsFromRest() < 1.0f; }))
      << "legs still " << LegsFromRest() << " degrees from rest";
  EXPECT_TRUE(Standing());
  EXPECT_LT(Flat(RootBody(s).velocity()).magnitude(), 0.5f);
  EXPECT_TRUE(s.AllFinite());
}

TEST_F(RagdollWalkTest, APushPastTheFeetStartsAPredictedWalkThatStopsWhenTheCentreIsBack) {
  Transform& comp = s.Object("Player/COMP").transform();
  Transform& right = s.Object(kPlayerRightFoot).transform();
  Transform& left = s.Object(kPlayerLeftFoot).transform();
  ASSERT_FALSE(Walking());
  const float feetBefore = std::fmax(right.position().z, left.position().z);

  s.Get<Rigidbody>(kPlayerBody).AddForce({0, 0, 40}, ForceMode::Impulse);
  // Prediction compares the marker as the previous frame left it with the feet as this
  // frame's physics left them (no physics step runs after the frame pass).
  int started = 0, stopped = 0;
  bool stepped = false, alwaysStanding = true;
  bool wasWalking = false;
  for (int i = 0; i < 3 * 60; ++i) {
    const float c = comp.position().z;
    s.Frames(1);
    const float r = right.position().z, l = left.position().z;
    stepped = stepped || probe.stepRight() || probe.stepLeft();
    alwaysStanding = alwaysStanding && Standing();
    EXPECT_FALSE(probe.isKeyDown());
    if (Walking() && !wasWalking) {
      ++started;
      EXPECT_TRUE(probe.walkForward() ? (c > r && c > l) : (c < r && c < l)) << "started at frame " << i;
    }
    if (!Walking() && wasWalking) {
      ++stopped;
      EXPECT_TRUE(c <= std::fmax(r, l) && c >= std::fmin(r, l)) << "stopped at frame " << i;
    }
    wasWalking = Walking();
  }
  EXPECT_GE(started, 1);
  EXPECT_EQ(stopped, started);
  EXPECT_FALSE(Walking());
  EXPECT_TRUE(stepped);
  EXPECT_TRUE(alwaysStanding);
  EXPECT_GT(std::fmax(right.position().z, left.position().z), feetBefore + 0.2f) << "stepped forward";
}

TEST_F(RagdollWalkTest, WithoutStepPredictionTheSamePushStartsNoWalk) {
  s.SetField("Player", "WobController", "useStepPrediction", false);
  s.Get<Rigidbody>(kPlayerBody).AddForce({0, 0, 40}, ForceMode::Impulse);
  bool walked = false;
  for (int i = 0; i < 60; ++i) {
    s.Frames(1);
    walked = walked || Walking() || probe.stepRight() || probe.stepLeft();
  }
  EXPECT_FALSE(walked);
}

// The lab's ground once ended after 4 s of walking, and the player fell for ever; a box big
// enough for a minute put a fallen character's contacts too far off for it to stand up.
TEST(RagdollLabTest, AMinuteOfWalkingStaysOnTheGroundAndTheEdgeLeadsBack) {
  Scenario s("ragdoll_lab");
  s.Seconds(1.0f);
  const Vector3 start = RootTransform(s).position();
  s.SetAxis("Vertical", 1.0f);
  float walked = 0.0f;
  bool putBack = false;
  for (int i = 0; i < 60 * 60; ++i) {
    s.Frames(1);
    const float d = Flat(RootTransform(s).position() - start).magnitude();
    putBack = putBack || d < walked - 5.0f;
    walked = std::max(walked, d);
  }
  EXPECT_FALSE(putBack);
  EXPECT_GT(walked, 300.0f) << "a minute at the default speed";
  EXPECT_GT(RootTransform(s).position().y, 0.5f) << "still on its feet on the ground";

  // Walking on, it meets the edge's volumes and comes back to its start, and stands there.
  EXPECT_TRUE(s.RunUntil(60.0f, [&] { return Flat(RootTransform(s).position() - start).magnitude() < 5.0f; }));
  s.SetAxis("Vertical", 0.0f);
  EXPECT_TRUE(s.RunUntil(10.0f, [&] { return s.Flag("Player", "balanced") && RootTransform(s).position().y > 0.5f; }));

  // The other character's volumes stand at the same edge.
  s.Object("Npc1").transform().SetPosition({705.0f, 0.0f, 2.0f});
  EXPECT_TRUE(s.RunUntil(2.0f, [&] {
    return Flat(RootTransform(s, "Npc1").position() - Vector3(2.5f, 0, 2)).magnitude() < 5.0f;
  }));
}

}  // namespace
}  // namespace tumble::test
