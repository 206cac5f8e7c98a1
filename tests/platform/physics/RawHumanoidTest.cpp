// The 13-part active ragdoll on raw Bullet: stands, goes limp, gets up.

#include "RawHumanoid.h"

#include <algorithm>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "RawWorld.h"

namespace tumble::test {
namespace {

constexpr int kStepsPerSecond = 50;
// Standing: root tilt and root height about the settled standing height.
constexpr btScalar kMaxTilt = 5;         // degrees
constexpr btScalar kHeightBand = 0.03f;  // metres either side
// Got up: the looser bounds a stand-up reaches before the last stagger dies down.
constexpr btScalar kUpTilt = 10;
constexpr btScalar kUpHeightBand = 0.05f;

class RawHumanoidTest : public ::testing::Test {
 protected:
  RawHumanoidTest() : ground_(world_.AddGround()), humanoid_(world_.world(), 0, 0) {}

  // Settles the fresh ragdoll and returns its standing root height.
  btScalar Settle() {
    world_.Step(kStepsPerSecond);
    return humanoid_.RootHeight();
  }

  bool Upright(btScalar standingHeight, btScalar maxTilt = kMaxTilt, btScalar band = kHeightBand) const {
    return humanoid_.RootTiltDegrees() < maxTilt && btFabs(humanoid_.RootHeight() - standingHeight) < band;
  }

  // Steps until it has been up (kUpTilt, kUpHeightBand) for half a second on end, and returns
  // when that began; -1 when it did not begin within the given time.
  btScalar StepUntilUpright(btScalar standingHeight, btScalar seconds) {
    constexpr int kHold = kStepsPerSecond / 2;
    const int lastStart = static_cast<int>(seconds * kStepsPerSecond);
    int since = -1;
    for (int i = 1; i <= lastStart + kHold; ++i) {
      world_.Step();
      if (!Upright(standingHeight, kUpTilt, kUpHeightBand)) {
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

  // Lays the standing ragdoll flat, face up (onBack) or face down, head towards the given
  // heading, just above the ground.
  void LayDown(bool onBack, btScalar headingDegrees = 0) {
    const btQuaternion turn = btQuaternion(btVector3(0, 1, 0), btRadians(headingDegrees)) *
                              btQuaternion(btVector3(1, 0, 0), btRadians(onBack ? -90 : 90));
    humanoid_.Teleport(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.2f, 0)) * btTransform(turn));
    const btVector3 front = btMatrix3x3(humanoid_.body(Part::Body).getOrientation()).getColumn(2);
    EXPECT_NEAR(front.y(), onBack ? 1 : -1, 1e-3);
  }

  void GetUpAndStand(btScalar standingHeight) {
    humanoid_.SetStandingDrives();
    const btScalar seconds = StepUntilUpright(standingHeight, 3);
    RecordProperty("get_up_seconds", std::to_string(seconds));
    ASSERT_GT(seconds, 0) << "not up within 3 s: tilt " << humanoid_.RootTiltDegrees() << "°, height "
                          << humanoid_.RootHeight();
    world_.Step(2 * kStepsPerSecond);  // the last stagger dies down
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

// Lying on its back or front, head towards each of eight headings.
class RawHumanoidHeadings : public RawHumanoidTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(RawHumanoidHeadings, GetsUpWithinThreeSeconds) {
  const auto [onBack, heading] = GetParam();
  const btScalar standing = Settle();
  LayDown(onBack, static_cast<btScalar>(heading));
  humanoid_.SetLimpDrives();
  world_.Step(2 * kStepsPerSecond);
  GetUpAndStand(standing);
}

std::string LyingName(const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
  const auto [onBack, heading] = info.param;
  return std::string(onBack ? "OnBack" : "OnFront") + "Heading" + std::to_string(heading);
}

INSTANTIATE_TEST_SUITE_P(Lying, RawHumanoidHeadings, ::testing::Combine(::testing::Bool(), ::testing::Range(0, 360, 45)),
                         LyingName);

// Fall and stand up several times in a row, as a player does.
TEST_F(RawHumanoidTest, FallsAndGetsUpRepeatedly) {
  const btScalar standing = Settle();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    CollapseLimp();
    humanoid_.SetStandingDrives();
    ASSERT_GT(StepUntilUpright(standing, 3), 0);
    world_.Step(2 * kStepsPerSecond);
    ASSERT_TRUE(Upright(standing)) << "tilt " << humanoid_.RootTiltDegrees() << "°";
  }
}

}  // namespace
}  // namespace tumble::test
