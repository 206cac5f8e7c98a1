#include <gtest/gtest.h>

#include <limits>

#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"

namespace tumble {
namespace {

class StepCounter : public Component {
 public:
  int fixed = 0;
  int updates = 0;
  float lastFixedDelta = 0.0f;
  float lastUpdateDelta = 0.0f;
  void FixedUpdate() override {
    ++fixed;
    lastFixedDelta = Time::deltaTime;
  }
  void Update() override {
    ++updates;
    lastUpdateDelta = Time::deltaTime;
  }
};

TEST(SceneRunnerTest, PhysicsStepsFollowTheAccumulatorWithACap) {
  Time::Reset();
  SceneRunner runner(std::make_unique<Scene>());
  auto* c = runner.scene().CreateGameObject("C").AddComponent<StepCounter>();

  struct Case {
    float frame;
    int steps;
  };
  // 0.01 + 0.01 owes one step; 0.05 owes two and a half; a 1 s stall is capped at five.
  const Case cases[] = {{0.01f, 0}, {0.01f, 1}, {0.05f, 2}, {0.01f, 1}, {1.0f, 5}, {0.001f, 1}, {0.0f, 0}};
  for (const Case& k : cases) {
    const int before = c->fixed;
    EXPECT_EQ(runner.Frame(k.frame), k.steps) << "frame of " << k.frame;
    EXPECT_EQ(c->fixed - before, k.steps);
  }
  EXPECT_FLOAT_EQ(c->lastFixedDelta, 0.02f);
  EXPECT_FLOAT_EQ(c->lastUpdateDelta, 0.0f);
  EXPECT_EQ(c->updates, 7);
}

TEST(SceneRunnerTest, TwoSecondsAtSixtyHertzAreExactlyOneHundredSteps) {
  Time::Reset();
  SceneRunner runner(std::make_unique<Scene>());
  int steps = 0;
  for (int i = 0; i < 120; ++i) steps += runner.Frame(1.0f / 60.0f);
  EXPECT_EQ(steps, 100);
}

TEST(SceneRunnerTest, TheTimeScaleSlowsGameTimeAndTheStepRateButNotRealTime) {
  Time::Reset();
  SceneRunner runner(std::make_unique<Scene>());
  auto* c = runner.scene().CreateGameObject("C").AddComponent<StepCounter>();
  struct Case {
    float scale;
    int steps;         // in one second of frames at 60 Hz
    double gameTime;   // that second adds
  };
  // A negative or non-finite scale stops the clocks rather than running them backwards.
  const Case cases[] = {{1.0f, 50, 1.0}, {0.5f, 25, 0.5}, {0.25f, 12, 0.25}, {0.0f, 0, 0.0},
                        {-1.0f, 0, 0.0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0.0}};
  for (const Case& k : cases) {
    Time::timeScale = k.scale;
    const int before = c->fixed;
    const double time = Time::time;
    const double unscaled = Time::unscaledTime;
    for (int i = 0; i < 60; ++i) runner.Frame(1.0f / 60.0f);
    EXPECT_NEAR(c->fixed - before, k.steps, 1) << "scale " << k.scale;
    EXPECT_NEAR(Time::time - time, k.gameTime, 1e-5) << "scale " << k.scale;
    EXPECT_NEAR(Time::unscaledTime - unscaled, 1.0, 1e-5);
  }
  // Each step is still the fixed length; an update sees the scaled frame.
  Time::timeScale = 0.5f;
  runner.Frame(0.1f);
  EXPECT_FLOAT_EQ(c->lastFixedDelta, 0.02f);
  EXPECT_FLOAT_EQ(c->lastUpdateDelta, 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 0.1f);
  Time::Reset();
}

}  // namespace
}  // namespace tumble
