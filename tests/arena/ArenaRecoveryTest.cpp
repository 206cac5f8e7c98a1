#include <gtest/gtest.h>

#include "arena/ObjectOutOfBound.h"
#include "arena/PlayerOutOfBounds.h"
#include "platform/core/Debug.h"
#include "platform/core/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

Vector3 At(Scenario& s, const std::string& path) { return s.Object(path).transform().position(); }

TEST(ArenaRecoveryTest, ACharacterOffTheEdgeReturnsToTheResetPointWithItsVelocity) {
  Scenario s("arena");
  // Near the open stretch of the west edge; walking left takes it over.
  s.Object("Player").transform().SetPosition({-40.0f, 0.0f, 5.0f});
  s.Seconds(1.0f);
  s.SetAxis("Horizontal", -1.0f);
  ASSERT_TRUE(s.RunUntil(6.0f, [&] { return At(s, "Player/Root").y < -2.0f; }));
  s.SetAxis("Horizontal", 0.0f);

  // Watch the step in which the volume puts it back.
  Vector3 offsetBefore, offsetAfter, velocityBefore, velocityAfter;
  bool reset = false;
  Vector3 lastRoot = At(s, "Player/Root");
  Vector3 lastOffset = At(s, "Main Camera") - lastRoot;
  Vector3 lastVelocity = s.Get<Rigidbody>("Player/Root").velocity();
  s.runner().afterFixedStep = [&] {
    const Vector3 root = At(s, "Player/Root");
    if (!reset && root.y > lastRoot.y + 5.0f) {
      reset = true;
      offsetBefore = lastOffset;
      offsetAfter = At(s, "Main Camera") - root;
      velocityBefore = lastVelocity;
      velocityAfter = s.Get<Rigidbody>("Player/Root").velocity();
    }
    lastRoot = root;
    lastOffset = At(s, "Main Camera") - root;
    lastVelocity = s.Get<Rigidbody>("Player/Root").velocity();
  };
  ASSERT_TRUE(s.RunUntil(6.0f, [&] { return reset; }));
  s.runner().afterFixedStep = nullptr;

  // Back near the reset point, still moving down as it was when it fell in.
  EXPECT_NEAR((At(s, "Player") - At(s, "PlayerReset")).magnitude(), 0.0f, 3.0f);
  EXPECT_LT(velocityAfter.y, -5.0f);
  EXPECT_NEAR(velocityAfter.y, velocityBefore.y, 6.0f);
  // The camera moved with it: the offset to the root is what it was in the step before.
  EXPECT_NEAR((offsetAfter - offsetBefore).magnitude(), 0.0f, 0.6f);

  // It lands on the floor and stands up again.
  EXPECT_TRUE(s.RunUntil(10.0f, [&] { return s.Flag("Player", "balanced") && At(s, "Player/Root").y > 0.8f; }));
}

TEST(ArenaRecoveryTest, APropThatFallsOffComesBackAtItsResetPoint) {
  Scenario s("arena");
  s.Object("Ball").transform().SetPosition({60.0f, 1.0f, 0.0f});
  ASSERT_TRUE(s.RunUntil(5.0f, [&] { return At(s, "Ball").y < -3.0f; }));
  const Vector3 reset = At(s, "PropReset");
  ASSERT_TRUE(s.RunUntil(3.0f, [&] { return (At(s, "Ball") - reset).magnitude() < 1.0f; }));
  // It keeps falling from there with the speed it had.
  EXPECT_LT(s.Get<Rigidbody>("Ball").velocity().y, -5.0f);
}

TEST(ArenaRecoveryTest, AVolumeWithoutACharacterSaysSoAndDoesNothing) {
  Scenario s("arena");
  GameObject& volume = s.Object("OutOfBounds Player");
  s.SetField("OutOfBounds Player", "PlayerOutOfBounds", "Wob_Player", "Npc1/Root");  // no controller there
  Debug::ClearCapture();
  const Vector3 before = At(s, "Player");
  s.Object("Player").transform().SetPosition({60.0f, 0.0f, 0.0f});
  ASSERT_TRUE(s.RunUntil(6.0f, [&] { return At(s, "Player/Root").y < -16.0f; }));
  EXPECT_TRUE(Debug::Contains("has no WobController"));
  EXPECT_NE(volume.GetComponent<PlayerOutOfBounds>(), nullptr);
  EXPECT_LT(At(s, "Player/Root").y, before.y - 10.0f);
}

// A reset that stopped at the missing reference used to leave the character kinematic,
// frozen in the air, and the volume latched so it never worked again.
TEST(ArenaRecoveryTest, AVolumeMissingAReferenceChangesNothingAndKeepsWorking) {
  for (const char* field : {"resetPoint", "Wob_Root"}) {
    SCOPED_TRACE(field);
    Scenario s("arena");
    s.SetField("OutOfBounds Player", "PlayerOutOfBounds", field, nullptr);
    Debug::ClearCapture();
    s.Object("Player").transform().SetPosition({60.0f, 0.0f, 0.0f});
    ASSERT_TRUE(s.RunUntil(6.0f, [&] { return Debug::Contains(std::string(field) + " is not set or is gone"); }));
    EXPECT_FALSE(s.Field("OutOfBounds Player", "PlayerOutOfBounds", "checkedTrigger").get<bool>());
    for (Rigidbody* body : s.Object("Player").GetComponentsInChildren<Rigidbody>()) {
      EXPECT_FALSE(body->isKinematic) << body->gameObject().name;
    }
    // Still simulated: it keeps falling.
    const float y = At(s, "Player/Root").y;
    s.Seconds(0.5f);
    EXPECT_LT(At(s, "Player/Root").y, y - 1.0f);

    // Once the reference is back, the same volume resets the character.
    s.SetField("OutOfBounds Player", "PlayerOutOfBounds", field, std::string(field) == "Wob_Root" ? "Player/Root" : "PlayerReset");
    s.Object("Player/Root").transform().SetLocalPosition(Vector3::Zero());
    EXPECT_TRUE(s.RunUntil(6.0f, [&] { return (At(s, "Player") - At(s, "PlayerReset")).magnitude() < 3.0f; }));
  }
}

TEST(ArenaRecoveryTest, TheFollowCameraOrbitsWithTheLookAxesWithinItsPitchLimits) {
  Scenario s("arena");
  s.Frames(2);
  EXPECT_FLOAT_EQ(s.Field("Main Camera", "CameraController", "currentY").get<float>(), -18.0f);
  s.SetAxis("Mouse X", 1.0f);
  s.Seconds(0.5f);
  s.SetAxis("Mouse X", 0.0f);
  const float yaw = s.Field("Main Camera", "CameraController", "currentX").get<float>();
  EXPECT_GT(yaw, 10.0f);
  s.Seconds(2.0f);
  const Vector3 toCamera = At(s, "Main Camera") - At(s, "Player/Root");
  // Yawed to the right of the player: the camera swung round towards -x.
  EXPECT_LT(toCamera.x, -1.0f);
  EXPECT_NEAR(toCamera.magnitude(), 8.0f, 1.5f);

  for (float look : {5.0f, -5.0f}) {
    s.SetAxis("Mouse Y", look);
    s.Seconds(0.5f);
    const float pitch = s.Field("Main Camera", "CameraController", "currentY").get<float>();
    EXPECT_FLOAT_EQ(pitch, look > 0 ? -18.0f : -50.0f);
  }
  // The camera looks at the root.
  const Vector3 forward = s.Object("Main Camera").transform().forward();
  const Vector3 toRoot = (At(s, "Player/Root") - At(s, "Main Camera")).normalized();
  EXPECT_GT(Vector3::Dot(forward, toRoot), 0.95f);
}

}  // namespace
}  // namespace tumble::test
