/*
 * Plays the arena scene through simulated input axes and checks how the player's arms reach, grab
 * and punch, and how a character is knocked out and recovers. A test sets axes or moves props,
 * advances the Scenario by frames or seconds, then reads joints, transforms, bodies and component
 * fields. An axis keeps its value until it is set again, so letting go is a step of its own, with
 * some frames after it before the result can be read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Quaternion.h"
#include "platform/core/Transform.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Rigidbody.h"
#include "ragdoll/HandContact.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

constexpr const char* kLeftArm = "Player/Root/Body/UpperLeftArm";
constexpr const char* kRightArm = "Player/Root/Body/UpperRightArm";
constexpr const char* kLeftHand = "Player/Root/Body/UpperLeftArm/LowerLeftArm/LeftHand";
constexpr const char* kRightHand = "Player/Root/Body/UpperRightArm/LowerRightArm/RightHand";

class ArenaTest : public ::testing::Test {
 protected:
  // Every test starts one simulated second into the scene, so rest heights and rotations are not
  // read from the very first frame.
  ArenaTest() : s("arena") { s.Seconds(1.0f); }

  ConfigurableJoint& Joint(const char* path) { return s.Get<ConfigurableJoint>(path); }
  Vector3 Position(const std::string& path) { return s.Object(path).transform().position(); }
  // Puts a prop just in front of a hand so the next physics step brings them into contact.
  void PlaceAtHand(const std::string& prop, const char* hand) {
    const Vector3 forward = s.Object("Player/Root").transform().forward();
    s.Object(prop).transform().SetPosition(Position(hand) + forward * 0.2f);
    // Without this the prop would keep the speed it had where it stood before and could drift away
    // from the hand.
    s.Get<Rigidbody>(prop).SetVelocity(Vector3::Zero());
  }

  Scenario s;
};

TEST_F(ArenaTest, ReachingStiffensAndRaisesTheArmAndTheLookAxisSetsItsHeight) {
  const float restHandHeight = Position(kLeftHand).y;
  s.SetAxis("Fire1", 1.0f);
  s.Seconds(0.6f);
  EXPECT_TRUE(s.Flag("Player", "reachLeftAxisUsed"));
  // The arm springs go to 2000 while reaching and are expected at 500 again after the release
  // further down; the body gets its own value of 1500.
  EXPECT_FLOAT_EQ(Joint(kLeftArm).angularXDrive.positionSpring, 2000.0f);
  EXPECT_FLOAT_EQ(Joint(kLeftArm).angularYZDrive.positionSpring, 2000.0f);
  EXPECT_FLOAT_EQ(Joint("Player/Root/Body").angularXDrive.positionSpring, 1500.0f);
  const float level = Position(kLeftHand).y;
  EXPECT_GT(level, restHandHeight + 0.3f);  // raised from the drooping rest pose

  s.SetAxis("Mouse Y", 1.0f);  // look up
  s.Seconds(0.6f);
  EXPECT_NEAR(s.Field("Player", "WobController", "MouseYAxisArms").get<float>(), 1.2f, 0.05f);
  const float lookingUp = Position(kLeftHand).y;
  s.SetAxis("Mouse Y", -1.0f);  // look down
  // Twice as long as looking up took, since the value has to cover 2.4, from 1.2 down to -1.2.
  s.Seconds(1.2f);
  EXPECT_NEAR(s.Field("Player", "WobController", "MouseYAxisArms").get<float>(), -1.2f, 0.05f);
  const float lookingDown = Position(kLeftHand).y;
  // The absolute difference is compared, so the test demands that the look axis moves the hand but
  // not which way is higher.
  EXPECT_GT(std::fabs(lookingUp - lookingDown), 0.15f) << "up " << lookingUp << " down " << lookingDown << " level " << level;

  s.SetAxis("Mouse Y", 0.0f);
  s.SetAxis("Fire1", 0.0f);
  s.Frames(3);
  EXPECT_FALSE(s.Flag("Player", "reachLeftAxisUsed"));
  EXPECT_FLOAT_EQ(Joint(kLeftArm).angularXDrive.positionSpring, 500.0f);
  // Letting go puts the arm height back to 0 instead of leaving it at the -1.2 reached last.
  EXPECT_FLOAT_EQ(s.Field("Player", "WobController", "MouseYAxisArms").get<float>(), 0.0f);
}

TEST_F(ArenaTest, AReachingHandHoldsAGrabbablePropUntilReleased) {
  s.SetAxis("Fire1", 1.0f);
  s.Seconds(0.6f);
  PlaceAtHand("SmallBox", kLeftHand);
  ASSERT_TRUE(s.RunUntil(1.0f, [&] { return s.Get<HandContact>(kLeftHand).hasJoint; }));
  FixedJoint* joint = s.Object(kLeftHand).GetComponent<FixedJoint>();
  ASSERT_NE(joint, nullptr);
  // Compares addresses: the joint must hold this very box, not some other body the hand touched.
  EXPECT_EQ(joint->connectedBody.TryGet(), &s.Get<Rigidbody>("SmallBox"));

  // Walking carries the prop along.
  const float startZ = Position("SmallBox").z;
  s.SetAxis("Vertical", 1.0f);
  s.Seconds(1.5f);
  s.SetAxis("Vertical", 0.0f);
  EXPECT_GT(Position("SmallBox").z, startZ + 1.0f);
  EXPECT_NE(s.Object(kLeftHand).GetComponent<FixedJoint>(), nullptr);

  s.SetAxis("Fire1", 0.0f);
  s.Frames(3);
  // The flag and the joint component have to go together, so both are checked.
  EXPECT_FALSE(s.Get<HandContact>(kLeftHand).hasJoint);
  EXPECT_EQ(s.Object(kLeftHand).GetComponent<FixedJoint>(), nullptr);
}

TEST_F(ArenaTest, HandsGrabNeitherUntaggedPropsNorBodiesOnTheCharactersOwnLayer) {
  // Fire2 stays on to the end of the test, so the hand is reaching in both halves and an idle arm
  // cannot be the reason for a missing joint.
  s.SetAxis("Fire2", 1.0f);
  s.Seconds(0.6f);
  PlaceAtHand("Untagged Box", kRightHand);
  s.Seconds(0.5f);
  EXPECT_FALSE(s.Get<HandContact>(kRightHand).hasJoint);
  EXPECT_EQ(s.Object(kRightHand).GetComponent<FixedJoint>(), nullptr);

  GameObject& ball = s.Object("Ball");
  ball.layer = s.Object("Player/Root").layer;  // tagged, but on the player's own layer
  PlaceAtHand("Ball", kRightHand);
  s.Seconds(0.5f);
  EXPECT_FALSE(s.Get<HandContact>(kRightHand).hasJoint);
  EXPECT_EQ(s.Object(kRightHand).GetComponent<FixedJoint>(), nullptr);
}

TEST_F(ArenaTest, APunchWindsUpStrikesForwardAndTheArmReturnsToRestAfterThreeTenths) {
  // Taken before any input, to be compared with the target once the punch is over.
  const Quaternion rest = Joint(kRightArm).targetRotation;
  s.SetAxis("e", 1.0f);
  s.Frames(1);
  EXPECT_TRUE(s.Flag("Player", "punchingRight"));
  EXPECT_EQ(Joint(kRightArm).targetRotation, (Quaternion{-0.62f, -0.51f, 0.02f, 1.0f}));
  s.Seconds(0.5f);

  const Vector3 forward = s.Object("Player/Root").transform().forward();
  // The hand's speed along the facing direction is measured just before and just after the
  // release, against the same vector, so the difference is what the strike adds.
  const float before = Vector3::Dot(s.Get<Rigidbody>(kRightHand).velocity(), forward);
  s.SetAxis("e", 0.0f);
  s.Frames(2);  // the release and the physics step that carries its impulse
  const float after = Vector3::Dot(s.Get<Rigidbody>(kRightHand).velocity(), forward);
  EXPECT_FALSE(s.Flag("Player", "punchingRight"));
  EXPECT_GT(after - before, 5.0f);
  EXPECT_EQ(Joint(kRightArm).targetRotation, (Quaternion{0.74f, 0.04f, 0.0f, 1.0f}));

  // Two frames and 0.2 s after the release is still short of three tenths, so the strike pose must
  // hold; 0.15 s more brings the total past 0.35 s, when the rest pose is due.
  s.Seconds(0.2f);
  EXPECT_EQ(Joint(kRightArm).targetRotation, (Quaternion{0.74f, 0.04f, 0.0f, 1.0f}));
  s.Seconds(0.15f);
  EXPECT_EQ(Joint(kRightArm).targetRotation, rest);
}

TEST_F(ArenaTest, AFastPropKnocksACharacterOutAndItGetsUpAgain) {
  const Vector3 target = Position("Npc1/Root/Body");
  const Vector3 from = target + Vector3{-3.0f, 0.0f, 0.0f};
  s.Object("BigBall").transform().SetPosition(from);
  // The ball starts 3 m to the -x side and flies at 30 m/s, so it arrives after about 0.1 s, well
  // within the 1 s allowed below.
  s.Get<Rigidbody>("BigBall").SetVelocity((target - from).normalized() * 30.0f);
  ASSERT_TRUE(s.RunUntil(1.0f, [&] { return s.Flag("Npc1", "isRagdoll"); }));
  EXPECT_FALSE(s.Flag("Npc1", "balanced"));
  EXPECT_TRUE(s.RunUntil(8.0f, [&] { return s.Flag("Npc1", "balanced"); }));
  // Three more seconds show that it stays up and was not balanced for just a moment.
  s.Seconds(3.0f);
  EXPECT_TRUE(s.Flag("Npc1", "balanced"));
  EXPECT_GT(Position("Npc1/Root").y, 0.8f);
}

}  // namespace
}  // namespace tumble::test
