// The gait, one physics step at a time: which foot steps first, how long a step lasts, how
// the steps hand over, the leg offsets each step adds, and the idle legs easing to rest.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RagdollLab.h"
#include "platform/core/Time.h"

namespace tumble::test {
namespace {

using W = WobController;

// Drives the gait by calling Walking() directly; the tests here never step the scenario
// themselves, so one call stands for one physics step. It does not derive from ::testing::Test,
// because the parameterised suites below already get that base through TestWithParam and a second
// one would make it ambiguous.
class RagdollWalkCycleFixture {
 protected:
  RagdollWalkCycleFixture() : s("ragdoll_lab"), probe(Controller(s)) {}

  // Moves the feet along world z only, the axis on which the first-step choice compares them.
  void FeetAt(float rightZ, float leftZ) {
    Transform& right = probe.Part(W::kRightFoot).transform();
    Transform& left = probe.Part(W::kLeftFoot).transform();
    right.SetPosition({right.position().x, right.position().y, rightZ});
    left.SetPosition({left.position().x, left.position().y, leftZ});
  }
  // The raw x component of the joint's target quaternion, not an angle. Step offsets are added to
  // this component, so tests can predict it by plain sums.
  float X(int joint) { return probe.Joint(joint).targetRotation.x; }
  // A right step already chosen and running, as after the first-step choice.
  void RightStepRunning() {
    // Both alert flags go with the step flag: while they are set, Walking() does not choose a
    // first foot again.
    probe.stepRight() = true;
    probe.alertLegRight() = probe.alertLegLeft() = true;
  }

  // Must stay declared before probe, since members are built in declaration order and probe's
  // initialiser looks the controller up in s.
  Scenario s;
  WobControllerProbe probe;
  const float dt = Time::fixedDeltaTime;
};

// Both expectations false means that the character waits and that the alert flags stay clear too.
struct ChoiceCase {
  const char* name;
  bool forward, backward;
  float rightZ, leftZ;
  bool expectRight, expectLeft;
};

// Lets gtest print a failing case by name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const ChoiceCase& c) { return os << c.name; }

class RagdollFirstStepTest : public RagdollWalkCycleFixture, public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(RagdollFirstStepTest, ChoosesTheFirstFootByWorldZAndLatches) {
  const ChoiceCase& c = GetParam();
  FeetAt(c.rightZ, c.leftZ);
  probe.walkForward() = c.forward;
  probe.walkBackward() = c.backward;

  probe.Walking();

  EXPECT_EQ(probe.stepRight(), c.expectRight);
  EXPECT_EQ(probe.stepLeft(), c.expectLeft);
  const bool chosen = c.expectRight || c.expectLeft;
  EXPECT_EQ(probe.alertLegRight(), chosen);
  EXPECT_EQ(probe.alertLegLeft(), chosen);
}

// Walking forward, the foot with the smaller z is behind and steps first: right at -0.1 and left
// at 0.1 gives right. Walking backward mirrors this. The last row uses feet that would start a
// right step, so only the missing walk flags hold it back.
INSTANTIATE_TEST_SUITE_P(
    Table, RagdollFirstStepTest,
    ::testing::Values(ChoiceCase{"ForwardRightFootBehindStepsRight", true, false, -0.1f, 0.1f, true, false},
                      ChoiceCase{"ForwardRightFootInFrontStepsLeft", true, false, 0.1f, -0.1f, false, true},
                      ChoiceCase{"BackwardRightFootInFrontStepsRight", false, true, 0.1f, -0.1f, true, false},
                      ChoiceCase{"BackwardRightFootBehindStepsLeft", false, true, -0.1f, 0.1f, false, true},
                      ChoiceCase{"ForwardFeetLevelWaits", true, false, 0.1f, 0.1f, false, false},
                      ChoiceCase{"BackwardFeetLevelWaits", false, true, -0.1f, -0.1f, false, false},
                      ChoiceCase{"NoWalkNoStep", false, false, -0.1f, 0.1f, false, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

class RagdollWalkCycleTest : public RagdollWalkCycleFixture, public ::testing::Test {};

// Repeated calls with equal z must not latch a choice, or the later move of the right foot to
// -0.05 would have no effect.
TEST_F(RagdollWalkCycleTest, LevelFeetDelayTheFirstStepUntilTheyDiffer) {
  FeetAt(0.0f, 0.0f);
  probe.walkForward() = true;
  for (int i = 0; i < 3; ++i) probe.Walking();
  EXPECT_FALSE(probe.stepRight() || probe.stepLeft());
  FeetAt(-0.05f, 0.0f);
  probe.Walking();
  EXPECT_TRUE(probe.stepRight());
}

TEST_F(RagdollWalkCycleTest, AStepEndsOnlyWhenItsTimerPassesTheDurationAndHandsOver) {
  probe.walkForward() = true;
  RightStepRunning();
  FeetAt(0.1f, -0.1f);  // would choose the left foot, but the choice is latched
  probe.stepRightTimer() = 0.18f;
  // Written as the same float sum that Walking() forms when it adds dt to 0.18, so the equality
  // checked below is not upset by rounding.
  probe.controller().StepDuration = 0.18f + dt;  // the timer lands exactly on it

  probe.Walking();
  EXPECT_TRUE(probe.stepRight()) << "a timer equal to the duration does not end the step";
  EXPECT_FALSE(probe.stepLeft());
  EXPECT_EQ(probe.stepRightTimer(), probe.controller().StepDuration);

  // One more dt takes the timer to about 0.22, past the duration of about 0.20, which ends the
  // right step.
  probe.Walking();
  EXPECT_FALSE(probe.stepRight());
  EXPECT_TRUE(probe.stepLeft()) << "the left step begins in the step the right one ends";
  EXPECT_EQ(probe.stepRightTimer(), 0.0f);
  EXPECT_FLOAT_EQ(probe.stepLeftTimer(), dt) << "and already ran once";

  probe.controller().StepDuration = 0.2f;
  // Starts at 1 because the left step already ran once during the handover. Its tenth run brings
  // the timer to about 0.2, not above it, and the eleventh to about 0.22. The bound of 100 keeps a
  // step that never ends from hanging the test.
  int leftSteps = 1;
  while (probe.stepLeft() && leftSteps < 100) {
    probe.Walking();
    ++leftSteps;
  }
  EXPECT_EQ(leftSteps, 11) << "0.2 s of 0.02 s steps, ended by the first timer above 0.2";
  // Within a call the right step is handled before the left one. A right step can therefore hand
  // over and the left run at once, while the way back has to wait for the next call.
  EXPECT_TRUE(probe.stepRight());
  EXPECT_EQ(probe.stepRightTimer(), 0.0f) << "the right step begins only in the next physics step";
  probe.Walking();
  EXPECT_FLOAT_EQ(probe.stepRightTimer(), dt);
}

TEST_F(RagdollWalkCycleTest, AStepWithoutAWalkFlagRunsOutAndHandsOverToNothing) {
  RightStepRunning();
  // The timer goes to 0.19, where the step still runs, and then to 0.21, where it ends, so this
  // relies on the controller's own duration lying between those two.
  probe.stepRightTimer() = 0.17f;
  const float upper = X(W::kUpperRightLeg);
  probe.Walking();
  EXPECT_TRUE(probe.stepRight());
  EXPECT_EQ(X(W::kUpperRightLeg), upper) << "no offsets without a walk flag";
  probe.Walking();
  EXPECT_FALSE(probe.stepRight());
  EXPECT_FALSE(probe.stepLeft());
}

// The last two fields are the change of targetRotation.x per Walking() call, for the right leg's
// upper and lower joints.
struct OffsetCase {
  const char* name;
  bool forward, backward;
  float stepHeight;
  float upperPerStep, lowerPerStep;
};

std::ostream& operator<<(std::ostream& os, const OffsetCase& c) { return os << c.name; }

class RagdollStepOffsetTest : public RagdollWalkCycleFixture, public ::testing::TestWithParam<OffsetCase> {};

TEST_P(RagdollStepOffsetTest, ARightStepBendsItsLegFurtherEveryPhysicsStep) {
  const OffsetCase& c = GetParam();
  probe.controller().StepHeight = c.stepHeight;
  probe.walkForward() = c.forward;
  probe.walkBackward() = c.backward;
  RightStepRunning();
  const float upper0 = X(W::kUpperRightLeg), lower0 = X(W::kLowerRightLeg);

  // Offsets pile up on the target without being normalised: ten forward calls at height 1.7 add
  // 1.53 to the upper leg and -3.06 to the lower.
  for (int n = 1; n <= 10; ++n) {
    probe.Walking();
    ASSERT_TRUE(probe.stepRight());
    EXPECT_NEAR(X(W::kUpperRightLeg), upper0 + n * c.upperPerStep, 1e-4f) << "physics step " << n;
    EXPECT_NEAR(X(W::kLowerRightLeg), lower0 + n * c.lowerPerStep, 1e-4f) << "physics step " << n;
  }
  // The last physics step of the right step: its own offset, then the left step that
  // begins pushes the right upper leg by the other-leg offset.
  const float before = X(W::kUpperRightLeg);
  probe.Walking();
  ASSERT_TRUE(probe.stepLeft());
  const float h = c.stepHeight;
  // Forward at height 1.7 this is -0.102, so the handover call changes the upper leg by 0.153 -
  // 0.102 = 0.051. With both flags set the two terms add up to -0.085.
  const float otherLeg = (c.forward ? h * -0.06f : 0.0f) + (c.backward ? h * 0.01f : 0.0f);
  EXPECT_NEAR(X(W::kUpperRightLeg), before + c.upperPerStep + otherLeg, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RagdollStepOffsetTest,
    ::testing::Values(OffsetCase{"Forward", true, false, 1.7f, 0.153f, -0.306f},
                      OffsetCase{"Backward", false, true, 1.7f, 0.0f, -0.238f},
                      OffsetCase{"BothWaysAddsForwardAndBackward", true, true, 1.7f, 0.153f, -0.544f},
                      OffsetCase{"ForwardHalfHeight", true, false, 0.85f, 0.0765f, -0.153f},
                      OffsetCase{"ForwardZeroHeight", true, false, 0.0f, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

TEST_F(RagdollWalkCycleTest, WithZeroStepHeightTheLegsStayAtRestButTheStepsStillAlternate) {
  probe.controller().StepHeight = 0.0f;
  probe.walkForward() = true;
  FeetAt(-0.1f, 0.1f);
  std::vector<Quaternion> rest;
  for (int j = W::kUpperRightLeg; j <= W::kLowerLeftLeg; ++j) rest.push_back(probe.Joint(j).targetRotation);
  std::string sides;
  for (int i = 0; i < 60; ++i) {
    probe.Walking();
    // Only changes of side are recorded, so the string lists steps and not calls.
    const char side = probe.stepRight() ? 'R' : probe.stepLeft() ? 'L' : '-';
    if (sides.empty() || sides.back() != side) sides += side;
    for (int j = W::kUpperRightLeg; j <= W::kLowerLeftLeg; ++j) {
      EXPECT_EQ(probe.Joint(j).targetRotation, rest[static_cast<size_t>(j - W::kUpperRightLeg)]) << "joint " << j;
    }
  }
  // A right and left pair takes 21 calls, not 22, because the right-to-left handover shares one
  // call. Sixty calls thus reach into the third pair, cutting its left step short.
  EXPECT_EQ(sides, "RLRLRL");
}

TEST_F(RagdollWalkCycleTest, AirborneCharactersWalkNot) {
  probe.controller().inAir = true;
  probe.walkForward() = true;
  RightStepRunning();
  probe.stepRightTimer() = 0.1f;
  // Away from rest, so that easing as well as a step offset would show up as a change. In the air
  // Walking() must do neither, and must leave the timer alone.
  const Quaternion off{0.4f, 0.0f, 0.0f, 1.0f};
  for (int j = W::kUpperRightLeg; j <= W::kLowerLeftLeg; ++j) probe.Joint(j).targetRotation = off;
  probe.Walking();
  EXPECT_EQ(probe.stepRightTimer(), 0.1f);
  for (int j = W::kUpperRightLeg; j <= W::kLowerLeftLeg; ++j) EXPECT_EQ(probe.Joint(j).targetRotation, off) << j;
}

TEST_F(RagdollWalkCycleTest, IdleLegsEaseBackToRestTheRightUpperLegFasterThanTheLeft) {
  // A turn of about 53 degrees about x, given to all four joints so that their easing rates can be
  // compared.
  const Quaternion bent = Quaternion::Normalize({0.5f, 0.0f, 0.0f, 1.0f});
  for (int j = W::kUpperRightLeg; j <= W::kLowerLeftLeg; ++j) probe.Joint(j).targetRotation = bent;
  auto fromRest = [&](int j) { return Quaternion::Angle(probe.Joint(j).targetRotation, probe.RestTarget(j)); };

  probe.Walking();
  EXPECT_LT(fromRest(W::kUpperRightLeg), fromRest(W::kUpperLeftLeg)) << "8 per second against 7";
  EXPECT_GT(fromRest(W::kLowerRightLeg), fromRest(W::kLowerLeftLeg)) << "17 per second against 18";
  EXPECT_LT(fromRest(W::kUpperRightLeg), Quaternion::Angle(bent, probe.RestTarget(W::kUpperRightLeg)));
  const std::pair<int, float> rates[] = {
      {W::kUpperRightLeg, 8.0f}, {W::kLowerRightLeg, 17.0f}, {W::kUpperLeftLeg, 7.0f}, {W::kLowerLeftLeg, 18.0f}};
  // One call moves each target towards rest by its rate times dt: 0.16, 0.34, 0.14 and 0.36 of the
  // way, in the order of the table.
  for (const auto& [joint, perSecond] : rates) {
    EXPECT_EQ(probe.Joint(joint).targetRotation, Quaternion::Lerp(bent, probe.RestTarget(joint), perSecond * dt))
        << "joint " << joint;
  }

  probe.isRagdoll() = true;  // limp legs are eased all the same
  // Even the slowest leg, closing 14% of the gap per call, keeps roughly 0.86^100 of its bend,
  // less than a millionth.
  for (int i = 0; i < 100; ++i) probe.Walking();
  for (int j = W::kUpperRightLeg; j <= W::kLowerLeftLeg; ++j) EXPECT_LT(fromRest(j), 0.5f) << "joint " << j;
}

}  // namespace
}  // namespace tumble::test
