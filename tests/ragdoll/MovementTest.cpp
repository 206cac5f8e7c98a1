// Input-driven locomotion, one call at a time on the lab's player: the root velocity and the
// walk flags from the movement axes in both steering modes, turning, and the jump / get-up.
#include <gtest/gtest.h>

#include <string>

#include "RagdollLab.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace tumble::test {
namespace {

using W = WobController;

// Shared set-up without a gtest base, so that the plain suite and the table suite can each add
// their own: TestWithParam already derives from Test, and a second Test base would make the
// fixture ambiguous. The tests call single controller methods, so the state left by one call is
// what the next one reads.
class RagdollMovementFixture {
 protected:
  RagdollMovementFixture() : s("ragdoll_lab"), probe(Controller(s)), w(probe.controller()) {}

  // Sets raw axis values and takes the input snapshot the controller reads. A value
  // released since the last snapshot still shows in the next one, so take two.
  void Input(float horizontal, float vertical, float jump = 0.0f) {
    s.SetAxis("Horizontal", horizontal);
    s.SetAxis("Vertical", vertical);
    s.SetAxis("Jump", jump);
    tumble::Input::Update(s.frameDt());
    tumble::Input::Update(s.frameDt());
  }
  Vector3 RootVelocity() { return RootBody(s).velocity(); }
  bool LegsHave(float spring) {
    // Walks the part indices from the upper right leg to the left foot, both included, so it
    // relies on the leg parts being numbered in one run.
    for (int i = W::kUpperRightLeg; i <= W::kLeftFoot; ++i) {
      if (probe.Joint(i).angularXDrive.positionSpring != spring || probe.Joint(i).angularYZDrive.positionSpring != spring)
        return false;
    }
    return true;
  }

  // Declaration order matters: the probe is built from a controller inside the scenario, and `w`
  // refers to what the probe returns.
  Scenario s;
  WobControllerProbe probe;
  W& w;
};

class RagdollMovementTest : public RagdollMovementFixture, public ::testing::Test {};

TEST_F(RagdollMovementTest, CameraModeBlendsTheHorizontalVelocityAndKeepsTheVertical) {
  Input(0, 0);
  // One call without input keeps 0.2 of the horizontal velocity: 5 becomes 1 and -2 becomes -0.4,
  // while y stays 3.
  RootBody(s).SetVelocity({5, 3, -2});
  probe.PlayerMovement();
  EXPECT_NEAR(Vector3::Distance(RootVelocity(), {1, 3, -0.4f}), 0.0f, 1e-5f) << "a fifth remains without input";

  RootBody(s).SetVelocity({0, -1, 0});
  Input(1, 1);  // full diagonal: the input vector is not normalised
  probe.PlayerMovement();
  EXPECT_NEAR(Vector3::Distance(RootVelocity(), {8, -1, 8}), 0.0f, 1e-5f);
  // The first call covers 0.8 of the way from 0 to 10 on each axis, hence 8. Repeating it closes
  // in on (10, 10), whose length is the square root of 200, or 14.142.
  for (int i = 0; i < 20; ++i) probe.PlayerMovement();
  EXPECT_NEAR(Flat(RootVelocity()).magnitude(), 14.142f, 1e-2f);
  EXPECT_FLOAT_EQ(RootVelocity().y, -1.0f);
}

TEST_F(RagdollMovementTest, CameraModeMovesAlongTheRootsFlattenedFacing) {
  // A forward pitched by 30 degrees keeps cos 30 = 0.866 of its length along x once flattened. The
  // bounds below leave room for that: 0.8 * 10 * 0.866 is about 6.9, above 6.
  RootTransform(s).SetRotation(Quaternion::Euler(30, 90, 0));  // pitched forward, facing +x
  Input(0, 1);
  probe.PlayerMovement();
  EXPECT_EQ(probe.direction().y, 0.0f);
  EXPECT_GT(probe.direction().x, 0.8f);
  EXPECT_NEAR(probe.direction().z, 0.0f, 1e-5f);
  EXPECT_GT(RootVelocity().x, 6.0f);
}

TEST_F(RagdollMovementTest, TheFramePassLeavesAnAirborneRootsVelocityAlone) {
  Input(0, 0);
  RootBody(s).SetVelocity({4, 0, 0});
  // No physics step runs between the two frame passes, so a change in the velocity can only come
  // from Update itself: 4 stays 4 in the air, then 4 * 0.2 = 0.8 on the ground.
  w.inAir = true;
  w.Update();
  EXPECT_FLOAT_EQ(RootVelocity().x, 4.0f) << "airborne: no movement pass";
  w.inAir = false;
  w.Update();
  EXPECT_NEAR(RootVelocity().x, 0.8f, 1e-5f) << "grounded: damped to a fifth";
}

// One row of the walk flag table. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits or underscores.
struct FlagCase {
  const char* name;
  bool ownFacing;
  bool balanced;
  float horizontal, vertical;
  // State before and after: WalkForward, WalkBackward, moveAxisUsed, isKeyDown.
  bool before[4];
  bool after[4];
};

// Lets gtest print a failing row by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const FlagCase& c) { return os << c.name; }

class RagdollWalkFlagTest : public RagdollMovementFixture, public ::testing::TestWithParam<FlagCase> {};

// Movement input starts and stops the walk, only when it changes.
TEST_P(RagdollWalkFlagTest, ByInput) {
  const FlagCase& c = GetParam();
  w.forwardIsCameraDirection = !c.ownFacing;
  // The two flags are written directly, as opposites, rather than through ActivateRagdoll, so a
  // limp row changes only the flags.
  probe.balanced() = c.balanced;
  probe.isRagdoll() = !c.balanced;
  // Pointers to the controller's own flags, in the order of `before` and `after`: the same array
  // sets the state and reads the result.
  bool* flags[4] = {&probe.walkForward(), &probe.walkBackward(), &probe.moveAxisUsed(), &probe.isKeyDown()};
  for (int i = 0; i < 4; ++i) *flags[i] = c.before[i];
  Input(c.horizontal, c.vertical);

  probe.PlayerMovement();

  const char* names[4] = {"WalkForward", "WalkBackward", "moveAxisUsed", "isKeyDown"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*flags[i], c.after[i]) << names[i];
}


// An empty {} means all four flags are false. Camera mode starts only forward walks here, and a
// release ends a walk only if the input flags are set, so a walk begun by step prediction goes on.
// With its own facing, a release also ends a predicted forward walk but leaves a predicted
// backward one. While moveAxisUsed is still set from walking forward, switching straight to back
// input changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, RagdollWalkFlagTest,
    ::testing::Values(
        FlagCase{"CameraForwardStartsAWalk", false, true, 0, 1, {}, {true, false, true, true}},
        FlagCase{"CameraBackInputStillWalksForward", false, true, 0, -1, {}, {true, false, true, true}},
        FlagCase{"CameraForwardWhileLimpStartsNothing", false, false, 0, 1, {}, {}},
        FlagCase{"CameraSidewaysWhileLimpStartsAWalk", false, false, 1, 0, {}, {true, false, true, true}},
        FlagCase{"CameraReleaseStopsAnInputWalk", false, true, 0, 0, {true, false, true, true}, {}},
        FlagCase{"CameraReleaseLeavesAPredictedWalk", false, true, 0, 0, {true, false, false, false}, {true, false, false, false}},
        FlagCase{"CameraReleaseLeavesAPredictedBackwardWalk", false, true, 0, 0, {false, true, false, false}, {false, true, false, false}},
        FlagCase{"OwnForwardStartsAForwardWalk", true, true, 0, 1, {false, true, false, false}, {true, false, true, true}},
        FlagCase{"OwnBackStartsABackwardWalk", true, true, 0, -1, {}, {false, true, true, true}},
        FlagCase{"OwnBackRightAfterForwardIsIgnored", true, true, 0, -1, {true, false, true, true}, {true, false, true, true}},
        FlagCase{"OwnForwardWhileLimpStartsAWalk", true, false, 0, 1, {}, {true, false, true, true}},
        FlagCase{"OwnReleaseStopsEverything", true, true, 0, 0, {true, true, true, true}, {}},
        FlagCase{"OwnReleaseStopsAPredictedForwardWalk", true, true, 0, 0, {true, false, false, false}, {}},
        FlagCase{"OwnReleaseLeavesAPredictedBackwardWalk", true, true, 0, 0, {false, true, false, false}, {false, true, false, false}},
        FlagCase{"OwnSidewaysStartsNothing", true, true, 1, 0, {}, {}}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST_F(RagdollMovementTest, OwnFacingModeDrivesTheLimpLegsWhileWalking) {
  w.forwardIsCameraDirection = false;
  probe.controller().ActivateRagdoll();
  Input(0, 1);
  probe.PlayerMovement();
  EXPECT_TRUE(LegsHave(500.0f)) << "walking input stiffens the limp legs";
  EXPECT_FLOAT_EQ(probe.Joint(W::kRoot).angularXDrive.positionSpring, 25.0f) << "the root stays limp";
  Input(0, 0);
  probe.PlayerMovement();
  EXPECT_TRUE(LegsHave(25.0f)) << "and stopping lets them go";

  probe.DeactivateRagdoll();
  // Marked after the get-up, so that a drive written by DeactivateRagdoll cannot be taken for one
  // written by PlayerMovement.
  MarkAllDrives(probe);
  Input(0, 1);
  probe.PlayerMovement();
  EXPECT_FALSE(DriveWasWritten(probe, W::kUpperRightLeg)) << "standing legs are left alone";
}

TEST_F(RagdollMovementTest, OwnFacingModeSetsVelocityAlongTheRootsForwardOnlyWithInput) {
  w.forwardIsCameraDirection = false;
  RootTransform(s).SetRotation(Quaternion::Euler(0, -90, 0));  // facing -x
  RootBody(s).SetVelocity({0.5f, -2, 0.5f});
  Input(0, 0.5f);
  probe.PlayerMovement();
  // The horizontal velocity is replaced, not blended as in camera mode: half input gives 0.5 * 10
  // = 5 along -x, and the old 0.5 on z is gone. The fall speed of -2 stays.
  EXPECT_NEAR(Vector3::Distance(RootVelocity(), {-5, -2, 0}), 0.0f, 1e-4f);
  RootBody(s).SetVelocity({0.5f, -2, 0.5f});
  Input(1, 0);  // sideways input turns, it does not move
  probe.PlayerMovement();
  EXPECT_EQ(RootVelocity(), (Vector3{0.5f, -2, 0.5f}));
}

TEST_F(RagdollMovementTest, CameraModeTurnsTheFacingTargetTowardsTheFlatCameraForward) {
  s.Object("Main Camera").transform().SetRotation(Quaternion::Euler(12, 90, 0));
  // The joint's target is the inverse of the wanted facing. The camera's 12 degree pitch must not
  // show in it, so the goal is built from a level direction.
  const Quaternion goal = Quaternion::Inverse(Quaternion::LookRotation(Vector3::Right(), Vector3::Up()));
  Time::deltaTime = Time::fixedDeltaTime;  // as inside a physics step
  const float before = Quaternion::Angle(probe.Joint(W::kRoot).targetRotation, goal);
  ASSERT_NEAR(before, 90.0f, 0.1f);
  probe.PlayerRotation();
  // Each call closes 12% of the angle that is left: 90 degrees becomes about 79.2. After 100 more
  // calls the rest is far below the 0.1 degree bound.
  EXPECT_NEAR(Quaternion::Angle(probe.Joint(W::kRoot).targetRotation, goal), before * (1.0f - 0.12f), 0.1f);
  for (int i = 0; i < 100; ++i) probe.PlayerRotation();
  EXPECT_LT(Quaternion::Angle(probe.Joint(W::kRoot).targetRotation, goal), 0.1f);
}

TEST_F(RagdollMovementTest, OwnFacingTurnFollowsTheSidewaysAxisAndFlipsPast098) {
  w.forwardIsCameraDirection = false;
  ConfigurableJoint& root = probe.Joint(W::kRoot);
  Input(1, 0);
  probe.PlayerRotation();
  const float y1 = root.targetRotation.y;
  EXPECT_LT(y1, 0.0f) << "right input moves the target's y down";
  probe.PlayerRotation();
  EXPECT_LT(root.targetRotation.y, y1);

  // With no sideways input the turn itself adds nothing, so what changes in the target below comes
  // from the flip alone.
  Input(0, 0);
  struct Flip {
    float y, expected;
  };
  // Beyond 0.98 on either side y jumps to 0.98 with the other sign: 0.99 gives -0.98, and -0.985
  // gives 0.98. The limit itself does not flip, and x, z and w are kept.
  for (const Flip f : {Flip{0.99f, -0.98f}, Flip{-0.985f, 0.98f}, Flip{0.97f, 0.97f}, Flip{0.98f, 0.98f}}) {
    root.targetRotation = {0.01f, f.y, 0.02f, 0.1f};
    probe.PlayerRotation();
    EXPECT_EQ(root.targetRotation, (Quaternion{0.01f, f.expected, 0.02f, 0.1f})) << "y " << f.y;
  }
}

TEST_F(RagdollMovementTest, OnePressGivesOneLaunchThatHoldsTheJumpSpeedFor02Seconds) {
  RootTransform(s).SetRotation(Quaternion::Euler(60, 0, 0));  // up.y = 0.5
  Input(0, 0, 1);
  int launchSteps = 0;
  for (int i = 0; i < 40; ++i) {  // held for 0.8 s of physics steps
    probe.PlayerGetUpJumping();
    if (w.isJumping) {
      ++launchSteps;
      EXPECT_NEAR(RootVelocity().y, 18.0f * 0.5f, 1e-4f);
      EXPECT_TRUE(w.jumping);
      // Wiping the velocity after each step shows that the launch writes it anew every time. A
      // single write at the start would leave y at 0 in the second step instead of 18 * 0.5 = 9.
      RootBody(s).SetVelocity({1, 0, 1});  // the physics would pull it down in between
    }
  }
  EXPECT_EQ(launchSteps, 10) << "the launch ends in the step its timer passes 0.2 s";
  EXPECT_TRUE(w.inAir);
  EXPECT_FALSE(w.jumping);
  EXPECT_EQ(probe.timer(), 0.0f);

  // The release clears jumpAxisUsed first, so the press that follows is refused because of inAir
  // and not because the button still counts as held.
  Input(0, 0, 0);
  probe.PlayerGetUpJumping();
  EXPECT_FALSE(probe.jumpAxisUsed());
  Input(0, 0, 1);
  probe.PlayerGetUpJumping();
  EXPECT_FALSE(w.jumping) << "no launch while airborne";

  w.PlayerLanded();
  Input(0, 0, 0);
  probe.PlayerGetUpJumping();
  Input(0, 0, 1);
  probe.PlayerGetUpJumping();
  EXPECT_TRUE(w.jumping) << "after landing and a release the next press launches";
}

TEST_F(RagdollMovementTest, APressWhileLimpGetsUpInsteadOfJumping) {
  probe.controller().ActivateRagdoll();
  Input(0, 0, 1);
  probe.PlayerGetUpJumping();
  EXPECT_TRUE(probe.balanced());
  EXPECT_FALSE(probe.isRagdoll());
  EXPECT_FLOAT_EQ(probe.Joint(W::kRoot).angularXDrive.positionSpring, 5000.0f);
  EXPECT_FALSE(w.jumping);
  // The axis is still at 1 and the character now stands, so only the memory of the used press
  // keeps this call from launching.
  probe.PlayerGetUpJumping();
  EXPECT_FALSE(w.jumping) << "the held press acts once";
}

}  // namespace
}  // namespace tumble::test
