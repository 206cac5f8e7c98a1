#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "MenuFixture.h"
#include "menu/GuyInteractive.h"
#include "menu/GuyMove.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Rigidbody.h"

namespace tumble::test {
namespace {

constexpr float kStep = 0.02f;

float Degrees(const Vector3& a, const Vector3& b) {
  const float c = Vector3::Dot(a.normalized(), b.normalized());
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * 57.29578f;
}

// A menu character (1.6 kg, a capsule on a child, upright) over a wide floor, with a
// wall at x = 6; `extra` adds objects.
std::string CharacterScene(const std::string& position, const std::string& extra = "") {
  return R"(
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
    {"name": "Wall", "position": [6.5, 2, 0], "components": [{"type": "BoxCollider", "size": [1, 4, 60]}]},
    {"name": "Guy", "position": )" + position + R"(, "components": [
      {"type": "Rigidbody", "mass": 1.6, "constraints": "FreezeRotation"},
      {"type": "Animator", "controller": "anim/character.json", "model": "Guy/Model"},
      {"type": "GuyMove"}, {"type": "GuyInteractive"}],
     "children": [{"name": "Collider", "position": [0, 0.85, 0], "components": [{"type": "CapsuleCollider", "radius": 0.35, "height": 1.7}]},
                  {"name": "Model", "children": [{"name": "LeftLeg"}, {"name": "RightLeg"}, {"name": "LeftArm"}, {"name": "RightArm"}]}]})" +
         extra;
}

class MenuCharacter : public MenuFixture {
 protected:
  Vector3 At() { return Object("Guy").transform().position(); }
  GuyMove& Move() { return Get<GuyMove>("Guy"); }
  Rigidbody& Body() { return Get<Rigidbody>("Guy"); }
  // Frames of one physics step each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Frame(kStep);
  }
  void PressJump() {
    SetAxis("Jump", 1);
    Frame(kStep);
    SetAxis("Jump", 0);
  }
  // Steps until the character touches something; whether it did within a second.
  bool RunUntilTouch() {
    for (int i = 0; i < 50 && !Move().grounded; ++i) Steps(1);
    return Move().grounded;
  }
  // Until it has touched the floor and settled there.
  void Land() {
    ASSERT_TRUE(RunUntilTouch()) << "it has touched the floor";
    Steps(25);
    ASSERT_NEAR(Body().velocity().y, 0.0f, 0.05f);
  }
};

TEST_F(MenuCharacter, AnyInputRunsAtFullSpeedInWorldAxesAndNoneStandsStill) {
  struct Case {
    float hor, ver;
    float speed;
  };
  const Case cases[] = {{1, 0, 6}, {0, 1, 6}, {1, 1, 6}, {0.5f, 0, 6}, {-0.3f, -0.3f, 6}, {0, -0.1f, 6}, {0, 0, 0}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.hor) + ", " + std::to_string(c.ver);
    Load(CharacterScene("[0, 0.01, 0]"));
    SetAxis("Horizontal", 0);
    SetAxis("Vertical", 0);
    Land();
    SetAxis("Horizontal", c.hor);
    SetAxis("Vertical", c.ver);
    const Vector3 from = At();
    Steps(25);
    const Vector3 moved = At() - from;
    EXPECT_NEAR(std::hypot(moved.x, moved.z), c.speed * 0.5f, 0.05f) << what << ": half a second";
    EXPECT_NEAR(moved.y, 0.0f, 0.02f) << what;
    if (c.speed > 0) {
      // Along the input's own direction, hor on x and ver on z.
      EXPECT_NEAR(moved.x * c.ver - moved.z * c.hor, 0.0f, 0.02f) << what;
      EXPECT_GT(moved.x * c.hor + moved.z * c.ver, 0.0f) << what;
    }
    EXPECT_NEAR(Move().movement.magnitude(), c.speed * kStep, 1e-4f) << what << ": per step";
    Frame(kStep);
    EXPECT_EQ(Get<Animator>("Guy").GetBool("run"), c.speed > 0) << what;
  }
}

TEST_F(MenuCharacter, ItTurnsSmoothlyTowardsTheInputAndKeepsItsFacingWithout) {
  Load(CharacterScene("[0, 0.01, 0]"));
  Land();
  SetAxis("Horizontal", 1);
  Steps(1);
  // 0.3 of the way from facing +z to facing +x: about a quarter of the right angle.
  const float firstTurn = Degrees(Object("Guy").transform().forward(), Vector3::Forward());
  EXPECT_GT(firstTurn, 20.0f);
  EXPECT_LT(firstTurn, 35.0f);
  Steps(30);
  EXPECT_LT(Degrees(Object("Guy").transform().forward(), Vector3::Right()), 1.0f);
  SetAxis("Horizontal", 0);
  Steps(20);
  EXPECT_LT(Degrees(Object("Guy").transform().forward(), Vector3::Right()), 1.0f) << "faces its last direction";
  EXPECT_EQ(Move().movement, Vector3::Zero());
}

TEST_F(MenuCharacter, ItJumpsOnlyAfterAContactAndAnyBodyCountsAWallToo) {
  Load(CharacterScene("[0, 3, 0]"));
  // In the air before its first contact: the press does nothing.
  Steps(2);
  PressJump();
  EXPECT_LT(Body().velocity().y, 0.0f);
  Land();
  // Standing still: the force acts, "jump" fires, "run" stays off. 400 N for one 0.02 s
  // step on 1.6 kg gives 5 m/s, less the step's gravity.
  PressJump();
  EXPECT_NEAR(Body().velocity().y, 400.0f / 1.6f * kStep - 9.81f * kStep, 0.3f);
  EXPECT_FALSE(Move().grounded);
  Frame(kStep);
  EXPECT_EQ(Get<Animator>("Guy").GetCurrentStateName(), "Jump");
  EXPECT_FALSE(Get<Animator>("Guy").GetBool("run"));
  // A second press in the air does nothing.
  Steps(5);
  const float rising = Body().velocity().y;
  PressJump();
  EXPECT_LT(Body().velocity().y, rising);

  // Into the wall in the air: touching it lets the character jump again before landing.
  Land();
  Object("Guy").transform().SetPosition({4.5f, 0.01f, 0.0f});
  Land();
  SetAxis("Horizontal", 1);
  PressJump();
  ASSERT_TRUE(RunUntilTouch());
  EXPECT_GT(At().y, 0.2f) << "still in the air";
  const float before = Body().velocity().y;
  PressJump();
  EXPECT_GT(Body().velocity().y, before + 4.0f);
}

TEST_F(MenuCharacter, APressInAFrameWithoutAPhysicsStepWaitsForTheNextStep) {
  Load(CharacterScene("[0, 0.01, 0]"));
  Land();
  // Frames of 5 ms: most take no physics step. Press in one of those and let go at once.
  const float dt = 0.005f;
  while (Frame(dt) == 0) {
  }
  SetAxis("Jump", 1);
  ASSERT_EQ(Frame(dt), 0) << "the press fell in a frame without a step";
  SetAxis("Jump", 0);
  EXPECT_NEAR(Body().velocity().y, 0.0f, 0.05f);
  for (int i = 0; i < 4 && Frame(dt) == 0; ++i) {
  }
  EXPECT_GT(Body().velocity().y, 4.0f) << "the next step took the press";
  // Taken once: the steps after it do not jump again when it lands.
  Steps(60);
  EXPECT_NEAR(Body().velocity().y, 0.0f, 0.05f);
  EXPECT_TRUE(Move().grounded);
}

// The volumes sit in the character's fall: a save band at y = 5 off to one side of it, and
// the death zone below the floor's edge.
std::string FallScene(const std::string& start, const std::string& band) {
  return CharacterScene(start, R"(,
    {"name": "TriggerSavePos", "position": )" + band + R"(, "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 1, 10]}]},
    {"name": "deathZone", "position": [40, -12, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [20, 2, 60]}]})");
}

TEST_F(MenuCharacter, TheDeathZoneReturnsItToTheLastSavedPointAtItsFallingSpeed) {
  struct Case {
    const char* what;
    const char* start;
    const char* band;
    // Where the return point ends up, at the start's x: its height or the range it falls in.
    float savedLow, savedHigh;
  };
  const Case cases[] = {
      // Beyond the floor and clear of the save band: back to where it started.
      {"before any save", "[40, 2, 0]", "[3, 5, 0]", 2.0f, 2.0f},
      // Falls through the band, whose top is at 5.5: the point is its own place as it enters
      // (a step's fall or two below the top at that speed), not the band's centre.
      {"after a save", "[35, 30, 0]", "[38, 5, 0]", 4.3f, 5.5f},
  };
  for (const Case& c : cases) {
    Load(FallScene(c.start, c.band));
    const Vector3 start = At();
    Steps(1);
    EXPECT_EQ(Get<GuyInteractive>("Guy").saveVector, start) << c.what << ": its start";
    bool returned = false;
    Vector3 velocityBefore, velocityAfter;
    for (int i = 0; i < 300 && !returned; ++i) {
      const float y = At().y;
      velocityBefore = Body().velocity();
      Steps(1);
      if (At().y > y + 1.0f) {
        returned = true;
        velocityAfter = Body().velocity();
      }
    }
    ASSERT_TRUE(returned) << c.what;
    const Vector3 saved = Get<GuyInteractive>("Guy").saveVector;
    EXPECT_NEAR(saved.x, start.x, 1e-3f) << c.what;
    EXPECT_GE(saved.y, c.savedLow - 1e-3f) << c.what;
    EXPECT_LE(saved.y, c.savedHigh + 1e-3f) << c.what;
    // Back there within the step, still falling as fast as before.
    EXPECT_NEAR(At().y, saved.y, 0.5f) << c.what;
    EXPECT_LT(velocityAfter.y, -10.0f) << c.what;
    EXPECT_NEAR(velocityAfter.y, velocityBefore.y, 0.5f) << c.what;
  }
}

}  // namespace
}  // namespace tumble::test
