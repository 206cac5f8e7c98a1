/*
 * Tries the arena scene's moving ferry and its pressure plate with the door it opens, using real
 * physics contacts. Each test loads the arena anew, puts a character, crate or body in place
 * through its transform or rigidbody, and lets time run. It then reads positions and component
 * fields by name. Reference positions are taken before anything moves, and the checks compare
 * against those.
 */
#include <gtest/gtest.h>

#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

// World position, looked up anew at each call, so two calls around a run of time give before and
// after.
Vector3 At(Scenario& s, const std::string& path) { return s.Object(path).transform().position(); }

TEST(GadgetTest, TheFerryCarriesAStandingCharacterAndACrateAcrossAndComesBack) {
  Scenario s("arena");
  // Standing in the middle of the ferry at the tower's side, a crate at its corner.
  const Vector3 ferryStart = At(s, "Ferry");
  // Both riders are set slightly above the deck and drop onto it; the second that follows lets
  // them settle before their offsets are taken.
  s.Object("Player").transform().SetPosition(ferryStart + Vector3{0.0f, 0.2f, 0.0f});
  s.Object("Tower Crate").transform().SetPosition(ferryStart + Vector3{-1.4f, 0.71f, 1.4f});
  s.Seconds(1.0f);
  ASSERT_TRUE(s.Flag("Player", "balanced"));
  // Offsets from the ferry, not world positions: a rider that is carried along keeps its offset
  // while the ferry travels.
  const float offset = At(s, "Player/Root").x - At(s, "Ferry").x;
  const Vector3 crateOffset = At(s, "Tower Crate") - At(s, "Ferry");

  // Six seconds take the ferry 12 m to the perch; friction takes the character along.
  ASSERT_TRUE(s.RunUntil(8.0f, [&] { return s.Field("Ferry", "MovingPlatform", "waiting").get<float>() > 0.0f; }));
  // The way to the perch runs towards negative x, at 2 m a second.
  EXPECT_NEAR(At(s, "Ferry").x, ferryStart.x - 12.0f, 0.05f);
  // The character may shift its footing by up to 0.8 m, while the crate below has to stay within
  // 0.1 m.
  EXPECT_NEAR(At(s, "Player/Root").x - At(s, "Ferry").x, offset, 0.8f);
  EXPECT_GT(At(s, "Player/Root").y, At(s, "Ferry").y + 0.8f);
  EXPECT_TRUE(s.Flag("Player", "balanced"));
  EXPECT_NEAR((At(s, "Tower Crate") - At(s, "Ferry") - crateOffset).magnitude(), 0.0f, 0.1f);

  // It waits at the end, then goes back.
  const float waitingX = At(s, "Ferry").x;
  s.Seconds(1.5f);
  // Still within the wait, so the position must not have changed at all.
  EXPECT_FLOAT_EQ(At(s, "Ferry").x, waitingX);
  s.Seconds(2.0f);
  EXPECT_GT(At(s, "Ferry").x, waitingX + 0.5f);
  EXPECT_FALSE(s.Field("Ferry", "MovingPlatform", "outward").get<bool>());
}

TEST(GadgetTest, APropOnThePlateOpensTheDoorAndItClosesWhenThePropLeaves) {
  Scenario s("arena");
  // The shut door and the raised plate, to measure both the opening and the return against.
  const Vector3 closed = At(s, "Vault Door");
  const float topY = At(s, "Plate/Top").y;
  s.Seconds(0.5f);
  EXPECT_FALSE(s.Field("Plate", "PressurePlate", "pressed").get<bool>());

  // Dropped from 1 m above, so it is the landing that presses the plate.
  s.Object("Plate Crate").transform().SetPosition(At(s, "Plate") + Vector3{0.0f, 1.0f, 0.0f});
  ASSERT_TRUE(s.RunUntil(1.0f, [&] { return s.Field("Plate", "PressurePlate", "pressed").get<bool>(); }));
  EXPECT_NEAR(At(s, "Plate/Top").y, topY - 0.05f, 1e-4f);
  s.Seconds(2.0f);
  // After 2 s the door has slid its full 3 m along z, without rising.
  EXPECT_NEAR((At(s, "Vault Door") - closed).z, 3.0f, 1e-3f);
  EXPECT_NEAR(At(s, "Vault Door").y, closed.y, 1e-4f);

  // Taken off again: the plate rises and the door slides shut.
  s.Object("Plate Crate").transform().SetPosition({-13.0f, 0.6f, -20.0f});
  ASSERT_TRUE(s.RunUntil(0.5f, [&] { return !s.Field("Plate", "PressurePlate", "pressed").get<bool>(); }));
  EXPECT_NEAR(At(s, "Plate/Top").y, topY, 1e-4f);
  s.Seconds(2.0f);
  EXPECT_NEAR((At(s, "Vault Door") - closed).magnitude(), 0.0f, 1e-3f);
}

TEST(GadgetTest, ACharacterStandingOnThePlateHoldsItDownAndAKinematicBodyDoesNot) {
  Scenario s("arena");
  s.Object("Player").transform().SetPosition(At(s, "Plate"));
  ASSERT_TRUE(s.RunUntil(1.0f, [&] { return s.Field("Plate", "PressurePlate", "pressed").get<bool>(); }));
  // Long enough to show that standing there keeps the plate down and does not just trigger it
  // once.
  s.Seconds(2.0f);
  EXPECT_TRUE(s.Field("Plate", "PressurePlate", "pressed").get<bool>());
  EXPECT_TRUE(s.Field("Vault Door", "Door", "isOpen").get<bool>());

  // The character has to be off and the plate up again first, or its weight would hide what the
  // ferry does.
  s.Object("Player").transform().SetPosition({-8.0f, 0.0f, -30.0f});
  ASSERT_TRUE(s.RunUntil(0.5f, [&] { return !s.Field("Plate", "PressurePlate", "pressed").get<bool>(); }));
  // The ferry is kinematic: put on the plate, it presses nothing.
  Rigidbody& ferry = s.Get<Rigidbody>("Ferry");
  // Stops the platform's own travel, which would otherwise carry the ferry off the plate.
  s.SetField("Ferry", "MovingPlatform", "speed", 0.0f);
  ferry.MovePosition(At(s, "Plate") + Vector3{0.0f, 0.2f, 0.0f});
  s.Seconds(0.5f);
  EXPECT_FALSE(s.Field("Plate", "PressurePlate", "pressed").get<bool>());
}

}  // namespace
}  // namespace tumble::test
