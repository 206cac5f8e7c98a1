#include <gtest/gtest.h>

#include <map>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Cursor.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

struct BodyState {
  Vector3 position;
  Vector3 velocity;
};

// Every rigid body of the scene by object path.
std::map<std::string, BodyState> Bodies(Scenario& s) {
  std::map<std::string, BodyState> out;
  for (Rigidbody* body : s.scene().FindObjectsByType<Rigidbody>()) {
    out[body->gameObject().Path()] = {body->transform().position(), body->velocity()};
  }
  return out;
}

void Press(Scenario& s, const std::string& button) {
  s.SetAxis(button, 1.0f);
  s.Frames(1);
  s.SetAxis(button, 0.0f);
  s.Frames(1);
}

class TimeControlTest : public ::testing::Test {
 protected:
  TimeControlTest() : s("arena") {
    // Something moving when the game stops: the player walking, a ball rolling.
    s.Get<Rigidbody>("Ball").SetVelocity({3.0f, 0.0f, 2.0f});
    s.SetAxis("Vertical", 1.0f);
    s.Seconds(1.0f);
  }
  ~TimeControlTest() override { Time::timeScale = 1.0f; }

  Scenario s;
};

TEST_F(TimeControlTest, PauseStopsGameTimeAndPhysicsUntilResume) {
  Press(s, "Cancel");
  ASSERT_TRUE(s.Field("Game", "PauseMenu", "paused").get<bool>());
  EXPECT_TRUE(s.Object("Canvas/Pause").activeSelf());
  EXPECT_FALSE(s.Object("Canvas/HUD/Buttons").activeSelf());
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);

  const double time = Time::time;
  const long steps = Time::fixedStepCount;
  const auto before = Bodies(s);
  s.SetAxis("Vertical", 0.0f);
  s.Seconds(1.0f);
  EXPECT_EQ(Time::time, time);
  EXPECT_EQ(Time::fixedStepCount, steps);
  for (const auto& [path, state] : Bodies(s)) {
    EXPECT_EQ(state.position, before.at(path).position) << path;
  }

  s.Click("Canvas/Pause/Resume");
  s.Frames(2);
  EXPECT_FALSE(s.Field("Game", "PauseMenu", "paused").get<bool>());
  EXPECT_FALSE(s.Object("Canvas/Pause").activeSelf());
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
  s.Frames(30);
  // The frame that took the click ran again: 32 frames of game time.
  EXPECT_NEAR(Time::time - time, 32.0 / 60.0, 1e-4);
  EXPECT_NEAR(Time::fixedStepCount - steps, 27, 1);
  EXPECT_NE(s.Object("Ball").transform().position(), before.at("Ball").position);
}

TEST_F(TimeControlTest, SlowMotionScalesThePhysicsStepRateAndSurvivesAPause) {
  const auto stepsIn = [&](float seconds) {
    const long before = Time::fixedStepCount;
    s.Seconds(seconds);
    return Time::fixedStepCount - before;
  };
  EXPECT_EQ(stepsIn(1.0f), 50);
  Press(s, "SlowMotion");
  EXPECT_FLOAT_EQ(Time::timeScale, 0.3f);
  EXPECT_EQ(s.Get<Text>("Canvas/HUD/Buttons/Slow/Label").text, "Normal speed");
  const double time = Time::time;
  EXPECT_NEAR(stepsIn(1.0f), 15, 1);
  EXPECT_NEAR(Time::time - time, 0.3, 0.01);

  // Paused from slow motion, the toggle does nothing, and Resume gives slow motion back.
  s.Click("Canvas/HUD/Buttons/Pause");
  s.Frames(1);
  ASSERT_EQ(Time::timeScale, 0.0f);
  Press(s, "SlowMotion");
  EXPECT_EQ(Time::timeScale, 0.0f);
  Press(s, "Cancel");
  EXPECT_FLOAT_EQ(Time::timeScale, 0.3f);

  s.Click("Canvas/HUD/Buttons/Slow");
  s.Frames(1);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  EXPECT_EQ(stepsIn(1.0f), 50);
}

TEST_F(TimeControlTest, ResetPutsEveryBodyBackAtRestWhereTheLevelStarts) {
  Scenario fresh("arena");
  const auto start = Bodies(fresh);
  // Knock things about, go slow, pause, and reset from the menu.
  s.Object("BigBall").transform().SetPosition({-8.0f, 3.0f, -29.0f});
  s.Get<Rigidbody>("Crate").SetVelocity({0.0f, 6.0f, 0.0f});
  s.Seconds(1.0f);
  Press(s, "SlowMotion");
  Press(s, "Cancel");
  ASSERT_NE(Bodies(s).at("Player/Root").position, start.at("Player/Root").position);
  s.Click("Canvas/Pause/Reset");
  s.Frames(1);

  // The scene is new: the time scale is back to 1 and nothing has moved yet.
  EXPECT_EQ(Time::timeScale, 1.0f);
  EXPECT_FALSE(s.Field("Game", "PauseMenu", "paused").get<bool>());
  const auto after = Bodies(s);
  ASSERT_EQ(after.size(), start.size());
  for (const auto& [path, state] : after) {
    EXPECT_EQ(state.position, start.at(path).position) << path;
    EXPECT_EQ(state.velocity, Vector3::Zero()) << path;
  }
  // The reset key does the same, and the level plays on from there.
  s.Seconds(1.0f);
  s.Get<Rigidbody>("Crate").SetVelocity({0.0f, 6.0f, 0.0f});
  s.Seconds(0.2f);
  s.SetAxis("Reset", 1.0f);
  s.Frames(1);
  s.SetAxis("Reset", 0.0f);
  EXPECT_EQ(Bodies(s).at("Crate").position, start.at("Crate").position);
  s.Seconds(2.0f);
  EXPECT_TRUE(s.Flag("Player", "balanced"));
}

}  // namespace
}  // namespace tumble::test
