// Jumping on the real rig: one press gives one 0.2 s launch at the jump speed, then the
// player is airborne until a foot touches the ground; a press while limp gets it up instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "RagdollLab.h"
#include "platform/core/Component.h"

namespace tumble::test {
namespace {

// Sees each physics step right after the controllers' own step pass and before the
// physics moves anything: it is on an object created after the characters.
class LaunchWatcher : public Component {
 public:
  struct Sample {
    bool jumping, isJumping, inAir;
    float rootVelocityY, expectedLaunchY;
  };
  WobController* controller = nullptr;
  Rigidbody* root = nullptr;
  std::vector<Sample> samples;

  void FixedUpdate() override {
    samples.push_back({controller->jumping, controller->isJumping, controller->inAir, root->velocity().y,
                       (root->transform().up() * controller->jumpForce).y});
  }
};

class RagdollJumpTest : public ::testing::Test {
 protected:
  RagdollJumpTest() : s("ragdoll_lab"), probe(Controller(s)) {
    // Far from the other character, so the flight lands on open ground.
    s.Object("Npc1").transform().SetPosition({20, 0, 20});
    s.Seconds(1.0f);
    watcher = s.scene().CreateGameObject("LaunchWatcher", nullptr).AddComponent<LaunchWatcher>();
    watcher->controller = &probe.controller();
    watcher->root = &RootBody(s);
  }
  bool Standing() { return probe.balanced() && !probe.isRagdoll(); }
  float LowestFoot() {
    return std::fmin(s.Object(kPlayerLeftFoot).transform().position().y,
                     s.Object(kPlayerRightFoot).transform().position().y);
  }

  Scenario s;
  WobControllerProbe probe;
  LaunchWatcher* watcher = nullptr;
};

TEST_F(RagdollJumpTest, OnePressGivesOneLaunchAtTheJumpSpeedThenAirborneUntilAFootLands) {
  WobController& w = probe.controller();
  s.SetAxis("Jump", 1.0f);  // held for the whole flight
  ASSERT_TRUE(s.RunUntil(0.1f, [&] { return w.isJumping; })) << "the smoothed axis rises within a frame or two";
  ASSERT_TRUE(s.RunUntil(1.0f, [&] { return w.inAir; }));

  const auto& steps = watcher->samples;
  int launches = 0;
  for (size_t i = 0; i < steps.size(); ++i) launches += steps[i].isJumping && (i == 0 || !steps[i - 1].isJumping);
  EXPECT_EQ(launches, 1);
  const size_t first = static_cast<size_t>(
      std::find_if(steps.begin(), steps.end(), [](const auto& x) { return x.isJumping; }) - steps.begin());
  ASSERT_LE(first + 11, steps.size());
  // Ten launch steps (0.2 s), and the step that ends the launch: each writes the launch speed.
  for (size_t k = 0; k < 11; ++k) {
    const auto& x = steps[first + k];
    EXPECT_EQ(x.isJumping, k < 10) << "launch step " << k;
    EXPECT_EQ(x.rootVelocityY, x.expectedLaunchY) << "launch step " << k;
    EXPECT_GT(x.expectedLaunchY, 17.0f) << "18 m/s on a nearly upright root";
  }
  EXPECT_TRUE(steps[first + 10].inAir);
  EXPECT_FALSE(steps[first + 10].jumping);

  // Airborne, still holding the button: no second launch, and high enough to go limp.
  bool relaunched = false;
  bool wentLimp = false;
  ASSERT_TRUE(s.RunUntil(6.0f, [&] {
    relaunched = relaunched || w.isJumping;
    wentLimp = wentLimp || probe.isRagdoll();
    return !w.inAir;
  })) << "lands";
  EXPECT_FALSE(relaunched);
  EXPECT_TRUE(wentLimp) << "the ground ray misses high in the air";
  EXPECT_LT(LowestFoot(), 0.3f) << "landed by a foot touching the ground";
  EXPECT_FALSE(w.jumping || w.isJumping);

  s.SetAxis("Jump", 0.0f);
  EXPECT_TRUE(RunUntilHeldFor(s, 5.0f, 30, [&] {
    return Standing() && RootTransform(s).position().y > 0.95f && RootBody(s).velocity().magnitude() < 0.5f;
  })) << "and stands again";
  EXPECT_TRUE(s.AllFinite());
}

TEST_F(RagdollJumpTest, APressWhileLimpGetsUpWithoutLaunching) {
  s.SetField("Player", "WobController", "autoGetUpWhenPossible", false);
  probe.controller().ActivateRagdoll();
  s.Seconds(1.5f);
  ASSERT_FALSE(Standing()) << "lies limp on the ground";

  s.SetAxis("Jump", 1.0f);
  ASSERT_TRUE(s.RunUntil(0.1f, [&] { return Standing(); }));
  s.Seconds(0.5f);
  for (const auto& sample : watcher->samples) EXPECT_FALSE(sample.jumping);
  EXPECT_FALSE(probe.controller().inAir);
  s.SetAxis("Jump", 0.0f);
  EXPECT_TRUE(RunUntilHeldFor(s, 4.0f, 30, [&] { return Standing() && RootTransform(s).position().y > 0.95f; }));
}

}  // namespace
}  // namespace tumble::test
