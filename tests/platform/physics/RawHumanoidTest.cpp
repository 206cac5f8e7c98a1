// The 13-part active ragdoll on raw Bullet: stands, goes limp, gets up.

#include "RawHumanoid.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "RawWorld.h"

namespace tumble::test {
namespace {

constexpr int kStepsPerSecond = 50;
constexpr btScalar kMaxTilt = 5;          // degrees
constexpr btScalar kHeightBand = 0.03f;   // metres either side of the settled standing height

class RawHumanoidTest : public ::testing::Test {
 protected:
  RawHumanoidTest() : ground_(world_.AddGround()), humanoid_(world_.world(), 0, 0) {}

  // Settles the fresh ragdoll and returns its standing root height.
  btScalar Settle() {
    world_.Step(kStepsPerSecond);
    return humanoid_.RootHeight();
  }

  bool Upright(btScalar standingHeight) const {
    return humanoid_.RootTiltDegrees() < kMaxTilt &&
           btFabs(humanoid_.RootHeight() - standingHeight) < kHeightBand;
  }

  // Steps until it has stood upright for half a second on end, and returns when that stand
  // began; -1 when no such stand began within the given time.
  btScalar StepUntilUpright(btScalar standingHeight, btScalar seconds) {
    constexpr int kHold = kStepsPerSecond / 2;
    const int lastStart = static_cast<int>(seconds * kStepsPerSecond);
    int since = -1;
    for (int i = 1; i <= lastStart + kHold; ++i) {
      world_.Step();
      if (!Upright(standingHeight)) {
        since = -1;
        continue;
      }
      if (since < 0) {
        if (i > lastStart) break;
        since = i;
      }
      if (i - since >= kHold) return btScalar(since) / kStepsPerSecond;
    }
    return -1;
  }

  // Steps for the given time and checks that it stays upright and finite throughout.
  void ExpectStaysUpright(btScalar standingHeight, btScalar seconds) {
    btScalar maxTilt = 0, minHeight = standingHeight, maxHeight = standingHeight;
    for (int i = 0; i < seconds * kStepsPerSecond; ++i) {
      world_.Step();
      ASSERT_TRUE(humanoid_.AllFinite()) << "t=" << world_.time();
      maxTilt = std::max(maxTilt, humanoid_.RootTiltDegrees());
      minHeight = std::min(minHeight, humanoid_.RootHeight());
      maxHeight = std::max(maxHeight, humanoid_.RootHeight());
    }
    EXPECT_LT(maxTilt, kMaxTilt);
    EXPECT_GT(minHeight, standingHeight - kHeightBand);
    EXPECT_LT(maxHeight, standingHeight + kHeightBand);
  }

  void CollapseLimp() {
    humanoid_.SetLimpDrives();
    world_.Step(5 * kStepsPerSecond);
    EXPECT_LT(humanoid_.RootHeight(), 0.4f * humanoid_.StandingRootHeight()) << "it did not collapse";
  }

  // Lays the standing ragdoll flat, face up (onBack) or face down, just above the ground.
  void LayDown(bool onBack) {
    const btQuaternion turn(btVector3(1, 0, 0), btRadians(onBack ? -90 : 90));
    humanoid_.Teleport(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.2f, 0)) * btTransform(turn));
    const btVector3 front = btMatrix3x3(humanoid_.body(Part::Body).getOrientation()).getColumn(2);
    EXPECT_NEAR(front.y(), onBack ? 1 : -1, 1e-3);
  }

  void GetUpAndStand(btScalar standingHeight) {
    humanoid_.SetStandingDrives();
    const btScalar seconds = StepUntilUpright(standingHeight, 3);
    RecordProperty("get_up_seconds", std::to_string(seconds));
    ASSERT_GT(seconds, 0) << "not upright within 3 s: tilt " << humanoid_.RootTiltDegrees() << "°, height "
                          << humanoid_.RootHeight();
    world_.Step(kStepsPerSecond);  // let the get-up jolt die down
    ExpectStaysUpright(standingHeight, 5);
  }

  RawWorld world_;
  btRigidBody* ground_;
  RawHumanoid humanoid_;
};

TEST_F(RawHumanoidTest, IsAuthoredAsThirteenPartsOfAboutFortyKilograms) {
  EXPECT_NEAR(humanoid_.TotalMass(), 40, 2);
  EXPECT_EQ(HumanoidSpecs()[static_cast<int>(Part::RightFoot)].mass, 3);
  EXPECT_EQ(HumanoidSpecs()[static_cast<int>(Part::LeftFoot)].mass, 3);
  EXPECT_EQ(world_.world().getNumConstraints(), kPartCount);
  EXPECT_EQ(world_.world().getNumCollisionObjects(), kPartCount + 1);
}

TEST_F(RawHumanoidTest, StandsUprightForSixtySeconds) {
  const btScalar standing = Settle();
  EXPECT_NEAR(standing, humanoid_.StandingRootHeight(), 0.05);
  ExpectStaysUpright(standing, 60);
}

TEST_F(RawHumanoidTest, CollapsesWhenAllDrivesAreLimpAndGetsUpAgain) {
  const btScalar standing = Settle();
  CollapseLimp();
  GetUpAndStand(standing);
}

TEST_F(RawHumanoidTest, GetsUpFromLyingOnItsBack) {
  const btScalar standing = Settle();
  LayDown(true);
  humanoid_.SetLimpDrives();
  world_.Step(2 * kStepsPerSecond);
  ASSERT_LT(humanoid_.RootHeight(), 0.3f);
  GetUpAndStand(standing);
}

TEST_F(RawHumanoidTest, GetsUpFromLyingOnItsFront) {
  const btScalar standing = Settle();
  LayDown(false);
  humanoid_.SetLimpDrives();
  world_.Step(2 * kStepsPerSecond);
  ASSERT_LT(humanoid_.RootHeight(), 0.3f);
  GetUpAndStand(standing);
}

// Fall and stand up several times in a row, as a player does.
TEST_F(RawHumanoidTest, FallsAndGetsUpRepeatedly) {
  const btScalar standing = Settle();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    CollapseLimp();
    humanoid_.SetStandingDrives();
    ASSERT_GT(StepUntilUpright(standing, 3), 0);
    world_.Step(2 * kStepsPerSecond);
    ASSERT_TRUE(Upright(standing));
  }
}

}  // namespace
}  // namespace tumble::test
