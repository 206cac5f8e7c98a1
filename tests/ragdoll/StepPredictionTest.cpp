// Centre of mass tracking and the step prediction that starts and stops a walk by comparing
// the centre of mass with the feet along world z, run once on the lab's player as loaded.
#include <gtest/gtest.h>

#include <string>

#include "RagdollLab.h"
#include "platform/core/DebugDraw.h"

namespace tumble::test {
namespace {

using W = WobController;

// Has no gtest base, so the table suite and the walk reset suite can each add the one they need.
class RagdollStepPredictionFixture {
 protected:
  RagdollStepPredictionFixture() : s("ragdoll_lab"), probe(Controller(s)) {}

  Transform& Comp() { return s.Object("Player/COMP").transform(); }

  // Feet and marker at chosen world z; the values are exact in binary and every parent of
  // the feet sits at z 0, so the read-back is exact too.
  void Place(float compX, float compZ, float rightZ, float leftZ) {
    // Only z changes; each foot keeps its x and y. Rows that put the centre level with a foot
    // depend on equality, which a rounding error would tip to one side. A failed ASSERT leaves
    // Place only, and the calling test still runs on.
    Transform& right = probe.Part(W::kRightFoot).transform();
    Transform& left = probe.Part(W::kLeftFoot).transform();
    right.SetPosition({right.position().x, right.position().y, rightZ});
    left.SetPosition({left.position().x, left.position().y, leftZ});
    Comp().SetPosition({compX, 1.0f, compZ});
    ASSERT_EQ(right.position().z, rightZ);
    ASSERT_EQ(left.position().z, leftZ);
    ASSERT_EQ(Comp().position().z, compZ);
  }

  Scenario s;
  WobControllerProbe probe;
};

// One row: the marker's x and z, the feet's z, the flags before the call and the walk flags
// expected after it. compX is there to show that a sideways offset has no effect.
struct PredictionCase {
  const char* name;
  float compX, compZ, rightZ, leftZ;
  bool keyDown, startForward, startBackward;
  bool expectForward, expectBackward;
};

std::ostream& operator<<(std::ostream& os, const PredictionCase& c) { return os << c.name; }

class RagdollStepPredictionTest : public RagdollStepPredictionFixture,
                                  public ::testing::TestWithParam<PredictionCase> {};

// The centre of mass against both feet along world z starts, keeps or stops a walk.
TEST_P(RagdollStepPredictionTest, ByWorldZ) {
  const PredictionCase& c = GetParam();
  Place(c.compX, c.compZ, c.rightZ, c.leftZ);
  probe.isKeyDown() = c.keyDown;
  probe.walkForward() = c.startForward;
  probe.walkBackward() = c.startBackward;

  // Called on its own, without CenterOfMass before it, so the marker is still where Place put it.
  probe.StepPrediction();

  EXPECT_EQ(probe.walkForward(), c.expectForward);
  EXPECT_EQ(probe.walkBackward(), c.expectBackward);
}

constexpr float kFront = 0.25f, kBack = -0.25f;

// The centre must be strictly behind both feet to start a backward walk, or strictly in front of
// both to start a forward one. With feet at 0.25 and -0.25, a centre at exactly 0.25 does neither
// and ends the walk. While isKeyDown is set, that stop is skipped. A centre behind both feet still
// adds the backward flag then, without clearing the forward one, so both end up set.
INSTANTIATE_TEST_SUITE_P(
    Table, RagdollStepPredictionTest,
    ::testing::Values(
        PredictionCase{"BehindBothWalksBackward", 0, -0.5f, kFront, kBack, false, false, false, false, true},
        PredictionCase{"InFrontOfBothWalksForward", 0, 0.5f, kFront, kBack, false, false, false, true, false},
        PredictionCase{"InFrontOfBothWithFeetSwapped", 0, 0.5f, kBack, kFront, false, false, false, true, false},
        PredictionCase{"BetweenStopsAWalk", 0, 0.0f, kFront, kBack, false, true, true, false, false},
        PredictionCase{"LevelWithTheFrontFootStopsAForwardWalk", 0, kFront, kFront, kBack, false, true, false, false, false},
        PredictionCase{"LevelWithTheBackFootStopsABackwardWalk", 0, kBack, kFront, kBack, false, false, true, false, false},
        PredictionCase{"LevelWithBothFeetSetsNothing", 0, kBack, kBack, kBack, false, false, false, false, false},
        PredictionCase{"FarToTheSideButBetweenInZSetsNothing", 3.0f, 0.0f, kFront, kBack, false, false, false, false, false},
        PredictionCase{"HeldKeepsAForwardWalkBetweenTheFeet", 0, 0.0f, kFront, kBack, true, true, false, true, false},
        PredictionCase{"HeldKeepsABackwardWalkLevelWithAFoot", 0, kFront, kFront, kBack, true, false, true, false, true},
        PredictionCase{"HeldForwardCentreBehindWalksBothWays", 0, -0.5f, kFront, kBack, true, true, false, true, true},
        PredictionCase{"HeldInputWithoutAWalkStartsNone", 0, 0.0f, kFront, kBack, true, false, false, false, false}),
    [](const ::testing::TestParamInfo<PredictionCase>& info) { return std::string(info.param.name); });

class RagdollWalkResetTest : public RagdollStepPredictionFixture, public ::testing::Test {
 protected:
  // Gives the timers two different non-zero values and raises both alerts, so that a reset which
  // misses one of them shows.
  void StepInProgress() {
    probe.stepRight() = true;
    probe.stepRightTimer() = 0.1f;
    probe.stepLeftTimer() = 0.04f;
    probe.alertLegRight() = probe.alertLegLeft() = true;
  }
  bool StepStateCleared() {
    return !probe.stepRight() && !probe.stepLeft() && probe.stepRightTimer() == 0.0f &&
           probe.stepLeftTimer() == 0.0f && !probe.alertLegRight() && !probe.alertLegLeft();
  }
};

TEST_F(RagdollWalkResetTest, ResetClearsTheStepStateOnlyWhenNoWalkFlagIsSet) {
  StepInProgress();
  // One walk flag is enough to hold back the reset; here it is the backward one.
  probe.walkBackward() = true;
  probe.ResetWalkCycle();
  EXPECT_TRUE(probe.stepRight());
  EXPECT_FLOAT_EQ(probe.stepRightTimer(), 0.1f);
  EXPECT_TRUE(probe.alertLegLeft());

  probe.walkBackward() = false;
  probe.ResetWalkCycle();
  EXPECT_TRUE(StepStateCleared());
}

TEST_F(RagdollWalkResetTest, APredictedStopClearsTheStepStateOnlyOnTheNextPrediction) {
  Place(0, 0.0f, kFront, kBack);  // centre between the feet
  probe.walkForward() = true;
  StepInProgress();

  probe.StepPrediction();
  EXPECT_FALSE(probe.walkForward());
  EXPECT_TRUE(probe.stepRight()) << "the reset ran before the walk flag was cleared";
  EXPECT_FLOAT_EQ(probe.stepRightTimer(), 0.1f);

  // This call starts with both walk flags false, so its reset now goes through, and with the
  // centre still between the feet no new walk begins.
  probe.StepPrediction();
  EXPECT_TRUE(StepStateCleared());
}

TEST_F(RagdollWalkResetTest, CentreOfMassWeighsThePartOriginsByMass) {
  probe.CenterOfMass();
  const Vector3 rest = Comp().position();
  EXPECT_EQ(probe.centerOfMassPoint(), rest);
  EXPECT_NEAR(rest.x, 0.0f, 1e-4f);  // the rig is mirror-symmetric
  EXPECT_GT(rest.y, 0.8f);
  EXPECT_LT(rest.y, 1.3f);

  // Moving the whole character moves every part by the same offset, so the weighted centre must
  // shift by exactly that offset.
  s.Object("Player").transform().SetPosition({1, 2, 3});
  probe.CenterOfMass();
  EXPECT_NEAR(Vector3::Distance(Comp().position(), rest + Vector3(1, 2, 3)), 0.0f, 1e-4f);

  // A very heavy foot pulls the centre onto the foot's own origin, not onto its body's
  // centre of mass, which lies 5 cm further forward with the foot's collider.
  s.Frames(2);
  // At this mass the other parts together may shift the centre by less than the 1 mm allowed
  // below.
  probe.Body(W::kRightFoot).mass = 1e7f;
  probe.CenterOfMass();
  const Vector3 foot = probe.Part(W::kRightFoot).transform().position();
  EXPECT_NEAR(Vector3::Distance(Comp().position(), foot), 0.0f, 1e-3f);
  // Guards the check above: if the foot's origin and its body's centre of mass lay together, the
  // result could not tell which of the two was weighed.
  ASSERT_GT(Vector3::Distance(probe.Body(W::kRightFoot).worldCenterOfMass(), foot), 0.04f);
}

TEST_F(RagdollWalkResetTest, ALimpCharacterPredictsNoStepsButKeepsTrackingItsCentre) {
  // With automatic get-up left on, the frame pass could stand the character up again, and
  // prediction would no longer be held off by the limp state.
  s.SetField("Player", "WobController", "autoGetUpWhenPossible", false);
  probe.controller().ActivateRagdoll();
  probe.walkForward() = true;  // a predicted walk, no input behind it
  s.Frames(1);
  EXPECT_TRUE(probe.walkForward()) << "between the feet, yet not stopped";

  probe.walkForward() = false;
  // From here a prediction would start a forward walk, so a flag that stays false shows that it
  // was skipped. The marker's return from z 2 shows that the centre was still computed in the same
  // frame.
  Comp().SetPosition({0, 1, 2});  // far in front of both feet
  s.Frames(1);
  EXPECT_FALSE(probe.walkForward()) << "nor started";
  EXPECT_LT(Comp().position().z, 0.1f) << "while the marker still follows the body";
}

TEST_F(RagdollWalkResetTest, TheFirstPredictionReadsTheMarkerWhereSceneDataLeftIt) {
  Comp().SetPosition({0, 1, 2});  // far in front of both feet
  // The frame predicts first and moves the marker afterwards. In the other order the marker would
  // already be back near the body and no walk would start.
  s.Frames(1);
  EXPECT_TRUE(probe.walkForward());
  EXPECT_LT(Comp().position().z, 0.1f) << "the marker was then moved to the real centre";
}

TEST_F(RagdollWalkResetTest, DebugDrawingShowsTheGroundRayAndTheCentreOnlyWhenAskedFor) {
  struct Row {
    bool debug, prediction;
    size_t lines, spheres;
  };
  W& w = probe.controller();
  const Transform& root = probe.Part(W::kRoot).transform();
  // The ray needs only the debug switch, while the sphere needs step prediction as well; with
  // debug off, neither is drawn.
  for (const Row row : {Row{false, true, 0, 0}, Row{true, false, 1, 0}, Row{true, true, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "debug " << row.debug << " prediction " << row.prediction);
    // Drawn shapes stay in lists shared by all callers, so they are emptied before each row for
    // the counts to hold, and once more at the end for later tests.
    DebugDraw::Clear();
    w.editorDebugMode = row.debug;
    w.useStepPrediction = row.prediction;
    w.OnDrawGizmos();
    ASSERT_EQ(DebugDraw::lines().size(), row.lines);
    ASSERT_EQ(DebugDraw::spheres().size(), row.spheres);
    if (row.lines == 1) {
      const auto& ray = DebugDraw::lines()[0];
      EXPECT_EQ(ray.from, root.position());
      // The ray runs 2.5 units along the root's own down axis, so it tilts with the body instead
      // of pointing straight down in the world.
      EXPECT_NEAR(Vector3::Distance(ray.to, root.position() - root.up() * 2.5f), 0.0f, 1e-5f);
      EXPECT_EQ(ray.color, Color::Green());
    }
    if (row.spheres == 1) {
      EXPECT_EQ(DebugDraw::spheres()[0].center, Comp().position());
      EXPECT_FLOAT_EQ(DebugDraw::spheres()[0].radius, 0.3f);
      EXPECT_EQ(DebugDraw::spheres()[0].color, Color::Yellow());
    }
  }
  DebugDraw::Clear();
}

}  // namespace
}  // namespace tumble::test
