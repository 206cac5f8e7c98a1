// The balance decision (ground ray, get-up conditions), the drives that going limp and
// standing up write, and the pose reset, each run once on the lab's player as loaded.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

#include "RagdollLab.h"
#include "platform/core/LayerMask.h"
#include "platform/physics/BoxCollider.h"

namespace tumble::test {
namespace {

using W = WobController;

// The player object's own height plus 1.1 gives the root's: 1.3 makes 2.4, inside the 2.5 m ray,
// and 1.5 makes 2.6, outside it.
enum class Where { kOnGround, kLifted, kRootAt2_4, kRootAt2_6, kTippedOver, kLiftedOverOtherLayer };
// At most one of these is set per row. kJumping is here for contrast: a jump request alone does
// not stop the get-up.
enum class Blocker { kNone, kInAir, kIsJumping, kJumping, kReachRight, kReachLeft };

// expectBalanced also fixes isRagdoll, which must be its opposite. expectDrivesWritten is true in
// the rows where the balance ends up different from the start, whichever way it changes.
struct GroundCase {
  const char* name;
  Where where;
  bool startLimp;
  Blocker blocker;
  float rootSpeed;
  bool autoGetUp;
  bool expectBalanced;
  bool expectDrivesWritten;
};

std::ostream& operator<<(std::ostream& os, const GroundCase& c) { return os << c.name; }

class RagdollGroundCheckTest : public ::testing::TestWithParam<GroundCase> {
 protected:
  RagdollGroundCheckTest() : s("ragdoll_lab"), probe(Controller(s)) {}

  void Place(Where where) {
    Transform& player = s.Object("Player").transform();
    Transform& root = s.Object(kPlayerRoot).transform();
    switch (where) {
      case Where::kOnGround: break;                                        // root 1.1 above the ground
      case Where::kLifted: player.SetPosition({0, 4, 0}); break;           // root 5.1 above it
      case Where::kRootAt2_4: player.SetPosition({0, 1.3f, 0}); break;     // within the 2.5 m ray
      case Where::kRootAt2_6: player.SetPosition({0, 1.5f, 0}); break;     // just beyond it
      // The root is still 1.1 above the ground. Euler(0, 0, 90) turns its down axis level and the
      // ray misses, because it follows the root and not the world.
      case Where::kTippedOver: root.SetRotation(Quaternion::Euler(0, 0, 90)); break;  // down axis horizontal
      // The root is at 5.1 and the shelf is centred 0.6 below it, well within the ray, while the
      // ground is 5.1 down. Going limp here shows that the ray skips colliders outside the ground
      // layer.
      case Where::kLiftedOverOtherLayer: {
        player.SetPosition({0, 4, 0});
        GameObject& shelf = s.scene().CreateGameObject("Shelf", nullptr);
        shelf.layer = LayerMask::NameToLayer("Props");
        shelf.transform().SetPosition({0, 4.5f, 0});
        shelf.AddComponent<BoxCollider>()->size = {2, 0.2f, 2};
        break;
      }
    }
  }

  Scenario s;
  WobControllerProbe probe;
};

// Balance is decided each step; the drives are written only when it changes.
TEST_P(RagdollGroundCheckTest, Balance) {
  const GroundCase& c = GetParam();
  Place(c.where);
  // The accessors return references, so these lines write the controller's own state. The two
  // flags are set as opposites, the form in which the check must leave them.
  probe.balanced() = !c.startLimp;
  probe.isRagdoll() = c.startLimp;
  W& w = probe.controller();
  w.autoGetUpWhenPossible = c.autoGetUp;
  w.inAir = c.blocker == Blocker::kInAir;
  w.isJumping = c.blocker == Blocker::kIsJumping;
  w.jumping = c.blocker == Blocker::kJumping;
  probe.reachRightAxisUsed() = c.blocker == Blocker::kReachRight;
  probe.reachLeftAxisUsed() = c.blocker == Blocker::kReachLeft;
  // No physics step runs between this and the check, so the speed is still the row's own when it
  // is compared with the limit.
  RootBody(s).SetVelocity({0, 0, c.rootSpeed});
  MarkAllDrives(probe);
  probe.resetPose() = false;

  probe.GroundCheck();

  EXPECT_EQ(probe.balanced(), c.expectBalanced);
  EXPECT_EQ(probe.isRagdoll(), !c.expectBalanced) << "the two flags always agree after the check";
  EXPECT_EQ(DriveWasWritten(probe, W::kRoot), c.expectDrivesWritten);
  // Standing, the root has a spring of its own, 5000 against 500 for the foot; limp, they share
  // 25. Checking both tells the two presets apart.
  if (c.expectDrivesWritten) {
    EXPECT_FLOAT_EQ(probe.Joint(W::kRoot).angularXDrive.positionSpring, c.expectBalanced ? 5000.0f : 25.0f);
    EXPECT_FLOAT_EQ(probe.Joint(W::kLeftFoot).angularYZDrive.positionSpring, c.expectBalanced ? 500.0f : 25.0f);
  } else {
    for (int i = 0; i < W::kPartCount; ++i) EXPECT_FALSE(DriveWasWritten(probe, i)) << "joint " << i;
  }
  EXPECT_EQ(probe.resetPose(), c.expectBalanced && c.expectDrivesWritten) << "only getting up asks for a pose reset";
}

// The limit is strict: 0.99 gets up and 1.0 does not. 1.0 is exact in a float, so that row sits on
// the boundary itself.
constexpr float kSlow = 0.99f;
constexpr float kOne = 1.0f;

// Read a row as place, starting limp, blocker, root speed, auto get-up, then balanced and drives
// written. LimpSlowGetsUp starts limp 1.1 above the ground at 0.99 m/s with nothing in the way, so
// it ends balanced with 5000 on the root and a pose reset requested. The last row is limp with no
// ground in reach, so nothing changes and no drive is written.
INSTANTIATE_TEST_SUITE_P(
    Table, RagdollGroundCheckTest,
    ::testing::Values(
        // Limp on firm ground: gets up only when slower than 1 m/s, unblocked and allowed.
        GroundCase{"LimpSlowGetsUp", Where::kOnGround, true, Blocker::kNone, kSlow, true, true, true},
        GroundCase{"LimpAtExactlyOneMetrePerSecondStaysLimp", Where::kOnGround, true, Blocker::kNone, kOne, true, false, false},
        GroundCase{"LimpWithoutAutoGetUpStaysLimp", Where::kOnGround, true, Blocker::kNone, kSlow, false, false, false},
        GroundCase{"LimpInAirStaysLimp", Where::kOnGround, true, Blocker::kInAir, kSlow, true, false, false},
        GroundCase{"LimpLaunchingStaysLimp", Where::kOnGround, true, Blocker::kIsJumping, kSlow, true, false, false},
        GroundCase{"LimpWithJumpRequestOnlyGetsUp", Where::kOnGround, true, Blocker::kJumping, kSlow, true, true, true},
        GroundCase{"LimpReachingRightStaysLimp", Where::kOnGround, true, Blocker::kReachRight, kSlow, true, false, false},
        GroundCase{"LimpReachingLeftStaysLimp", Where::kOnGround, true, Blocker::kReachLeft, kSlow, true, false, false},
        GroundCase{"LimpWithRootWithinRayGetsUp", Where::kRootAt2_4, true, Blocker::kNone, kSlow, true, true, true},
        // Standing on firm ground: nothing changes, however fast or blocked.
        GroundCase{"StandingFastStaysStanding", Where::kOnGround, false, Blocker::kNone, 5.0f, true, true, false},
        GroundCase{"StandingInAirStaysStanding", Where::kOnGround, false, Blocker::kInAir, kSlow, true, true, false},
        GroundCase{"StandingReachingStaysStanding", Where::kOnGround, false, Blocker::kReachLeft, kSlow, false, true, false},
        // No ground within the ray: limp, whatever blocks the get-up.
        GroundCase{"StandingLiftedGoesLimp", Where::kLifted, false, Blocker::kNone, 0.0f, true, false, true},
        GroundCase{"StandingJustBeyondRayGoesLimp", Where::kRootAt2_6, false, Blocker::kNone, 0.0f, true, false, true},
        GroundCase{"StandingTippedOverGoesLimp", Where::kTippedOver, false, Blocker::kNone, 0.0f, true, false, true},
        GroundCase{"StandingOverNonGroundLayerGoesLimp", Where::kLiftedOverOtherLayer, false, Blocker::kNone, 0.0f, true, false, true},
        GroundCase{"StandingInAirLiftedGoesLimp", Where::kLifted, false, Blocker::kInAir, 0.0f, true, false, true},
        GroundCase{"StandingLaunchingLiftedGoesLimp", Where::kLifted, false, Blocker::kIsJumping, 0.0f, true, false, true},
        GroundCase{"StandingReachingLiftedGoesLimp", Where::kLifted, false, Blocker::kReachRight, 0.0f, true, false, true},
        GroundCase{"LimpLiftedSlowStaysLimpWithoutWrites", Where::kLifted, true, Blocker::kNone, 0.0f, true, false, false}),
    [](const ::testing::TestParamInfo<GroundCase>& info) { return std::string(info.param.name); });

// These tests call the controller's methods directly and run no frame, so the state they see is
// the loaded scene plus their own writes.
class RagdollDriveTest : public ::testing::Test {
 protected:
  RagdollDriveTest() : s("ragdoll_lab"), probe(Controller(s)) {}

  std::array<Quaternion, W::kPartCount> Targets() {
    std::array<Quaternion, W::kPartCount> t;
    for (int i = 0; i < W::kPartCount; ++i) t[static_cast<size_t>(i)] = probe.Joint(i).targetRotation;
    return t;
  }

  // A negative entry means the joint must still carry its mark. Otherwise both angular drives need
  // the given spring, no damping and no force limit, so a preset that filled in one of the two
  // drives would fail.
  void ExpectSprings(const std::array<float, W::kPartCount>& springs, const char* what) {
    for (int i = 0; i < W::kPartCount; ++i) {
      const ConfigurableJoint& j = probe.Joint(i);
      const float expected = springs[static_cast<size_t>(i)];
      if (expected < 0.0f) {
        EXPECT_FALSE(DriveWasWritten(probe, i)) << what << ": joint " << i << " should be untouched";
        continue;
      }
      for (const JointDrive* d : {&j.angularXDrive, &j.angularYZDrive}) {
        EXPECT_FLOAT_EQ(d->positionSpring, expected) << what << ": joint " << i;
        EXPECT_FLOAT_EQ(d->positionDamper, 0.0f) << what << ": joint " << i;
        EXPECT_EQ(d->maximumForce, std::numeric_limits<float>::infinity()) << what << ": joint " << i;
      }
    }
  }

  Scenario s;
  WobControllerProbe probe;
};

constexpr float kKeep = -1.0f;  // the joint keeps whatever drive it had

TEST_F(RagdollDriveTest, GoingLimpAndStandingWritePresetsByRigIndexAndLeaveTheBody) {
  struct Reach {
    const char* name;
    bool right, left;
  };
  for (const Reach reach : {Reach{"no reach", false, false}, Reach{"right arm reaching", true, false},
                            Reach{"left arm reaching", false, true}}) {
    SCOPED_TRACE(reach.name);
    probe.reachRightAxisUsed() = reach.right;
    probe.reachLeftAxisUsed() = reach.left;
    // Builds the expected springs by rig index. Slot 1, the body, is kept in every pass; slots 3
    // and 4 are the right arm and 5 and 6 the left, kept while that arm reaches. springs(25, 25)
    // with the right arm reaching gives 25, -1, 25, -1, -1, and 25 from there to the end.
    auto springs = [&](float root, float limb) {
      const float right = reach.right ? kKeep : limb;
      const float left = reach.left ? kKeep : limb;
      return std::array<float, W::kPartCount>{root, kKeep, limb, right, right, left, left,
                                               limb, limb, limb, limb, limb, limb};
    };
    const auto targets = Targets();

    MarkAllDrives(probe);
    probe.resetPose() = false;
    probe.controller().ActivateRagdoll();
    EXPECT_TRUE(probe.isRagdoll());
    EXPECT_FALSE(probe.balanced());
    ExpectSprings(springs(25.0f, 25.0f), "limp");
    EXPECT_FALSE(probe.resetPose()) << "going limp asks for no pose reset";

    // Marked afresh, so the standing half is judged by its own writes and not by those of going
    // limp.
    MarkAllDrives(probe);
    probe.DeactivateRagdoll();
    EXPECT_FALSE(probe.isRagdoll());
    EXPECT_TRUE(probe.balanced());
    ExpectSprings(springs(5000.0f, 500.0f), "standing");
    EXPECT_TRUE(probe.resetPose()) << "getting up asks for a pose reset";

    EXPECT_EQ(Targets(), targets) << "neither writes a target rotation";
  }
}

// The strengths are changed after creation. If the presets read them at the time of use, the
// springs would be 1 and 2; 5000 and 500 show that they were fixed earlier, so a later change to
// these fields has no effect on them.
TEST_F(RagdollDriveTest, PresetsKeepTheStrengthsTheCharacterWasCreatedWith) {
  W& w = probe.controller();
  w.balanceStrength = 1.0f;
  w.limbStrength = 2.0f;
  probe.DeactivateRagdoll();
  EXPECT_FLOAT_EQ(probe.Joint(W::kRoot).angularXDrive.positionSpring, 5000.0f);
  EXPECT_FLOAT_EQ(probe.Joint(W::kHead).angularYZDrive.positionSpring, 500.0f);
}

TEST_F(RagdollDriveTest, CreationWritesNoDriveAndStoresTheAuthoredTargetsAsRest) {
  // The prefab authors 5000 on the root and 500 elsewhere, the arms rest drooped.
  for (int i = 0; i < W::kPartCount; ++i) {
    EXPECT_FLOAT_EQ(probe.Joint(i).angularXDrive.positionSpring, i == W::kRoot ? 5000.0f : 500.0f) << i;
  }
  // The loop relies on the enumerators from kBody to kLowerLeftLeg staying consecutive.
  for (int i = W::kBody; i <= W::kLowerLeftLeg; ++i) {
    EXPECT_EQ(probe.RestTarget(i), probe.Joint(i).targetRotation) << "rest target of joint " << i;
  }
  // Backs up the loop above: if the targets were all the identity, equality would prove little
  // about what was stored.
  EXPECT_NE(probe.RestTarget(W::kUpperRightArm), Quaternion::Identity());
}

TEST_F(RagdollDriveTest, PoseResetWaitsForTheJumpAndRestoresOnlyBodyAndArms) {
  // A value other than the rest targets is what matters here. It is not a unit quaternion, which
  // does no harm as it is just stored and compared.
  const Quaternion off{0.3f, 0.1f, 0.0f, 1.0f};
  for (int i = W::kBody; i <= W::kLowerLeftLeg; ++i) probe.Joint(i).targetRotation = off;
  // Both start non-zero to tell them apart afterwards: the reset clears the arms' value to 0 and
  // leaves the body's at 0.7.
  probe.mouseYAxisArms() = 1.1f;
  probe.mouseYAxisBody() = 0.7f;
  probe.resetPose() = true;

  // The request is held back and not dropped: resetPose stays true and is served by the next call,
  // once jumping is false.
  probe.controller().jumping = true;
  probe.ResetPlayerPose();
  EXPECT_TRUE(probe.resetPose()) << "the reset waits while a jump is requested";
  EXPECT_EQ(probe.Joint(W::kBody).targetRotation, off);

  probe.controller().jumping = false;
  probe.ResetPlayerPose();
  EXPECT_FALSE(probe.resetPose());
  for (int i : {W::kBody, W::kUpperRightArm, W::kLowerRightArm, W::kUpperLeftArm, W::kLowerLeftArm}) {
    EXPECT_EQ(probe.Joint(i).targetRotation, probe.RestTarget(i)) << "joint " << i << " back to rest";
  }
  for (int i : {W::kHead, W::kUpperRightLeg, W::kLowerRightLeg, W::kUpperLeftLeg, W::kLowerLeftLeg}) {
    EXPECT_EQ(probe.Joint(i).targetRotation, off) << "joint " << i << " is not the reset's business";
  }
  EXPECT_EQ(probe.mouseYAxisArms(), 0.0f);
  EXPECT_EQ(probe.mouseYAxisBody(), 0.7f);

  // Without a request nothing is written.
  probe.Joint(W::kBody).targetRotation = off;
  // The previous call used up the request, so this one must leave the body's target as it is.
  probe.ResetPlayerPose();
  EXPECT_EQ(probe.Joint(W::kBody).targetRotation, off);
}

}  // namespace
}  // namespace tumble::test
