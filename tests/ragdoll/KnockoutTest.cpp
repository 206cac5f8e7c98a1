// Knockouts on the real rig: a heavy ball fired at a character's torso makes it limp and
// plays one hit clip; a second hit while the clip plays leaves it alone; the character
// gets up again by the ground-check rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RagdollLab.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Time.h"
#include "platform/physics/SphereCollider.h"

namespace tumble::test {
namespace {

class RagdollKnockoutTest : public ::testing::TestWithParam<const char*> {
 protected:
  RagdollKnockoutTest()
      : s("ragdoll_lab"), character(GetParam()), probe(Controller(s, character)),
        source(s.Get<AudioSource>(character)) {
    s.Seconds(1.0f);
    // Contacts are dispatched inside the physics step; the frame pass that follows may
    // already get the character up again, so the knockout is watched step by step.
    s.runner().afterFixedStep = [this] { knockedOut = knockedOut || (probe.isRagdoll() && !probe.balanced()); };
  }

  // A 2.5 kg ball on a layer characters collide with, flying at the torso at `speed`,
  // placed so that the first physics step brings them into contact.
  void FireBall(const std::string& name, float speed) {
    GameObject& ball = s.scene().CreateGameObject(name, nullptr);
    ball.layer = LayerMask::NameToLayer("Props");
    const Vector3 torso = s.Object(character + "/Root/Body").transform().position();
    ball.transform().SetPosition(torso + Vector3(0, 0, 0.25f + speed * Time::fixedDeltaTime - 0.05f));
    ball.AddComponent<SphereCollider>()->radius = 0.15f;
    Rigidbody* body = ball.AddComponent<Rigidbody>();
    body->mass = 2.5f;
    body->useGravity = false;
    body->SetVelocity({0, 0, -speed});
  }
  bool Standing() { return probe.balanced() && !probe.isRagdoll(); }
  bool IsHitClip() {
    const auto& hits = probe.controller().Hits;
    return source.clip != nullptr && std::find(hits.begin(), hits.end(), source.clip) != hits.end();
  }

  Scenario s;
  std::string character;
  WobControllerProbe probe;
  AudioSource& source;
  bool knockedOut = false;
};

TEST_P(RagdollKnockoutTest, AFastBallKnocksOutWithOneHitClipThenGetsUp) {
  ASSERT_TRUE(LayerMask::LayersCollide(LayerMask::NameToLayer("Props"), s.Object(character + "/Root").layer));
  ASSERT_FALSE(source.isPlaying());
  FireBall("Ball", 30.0f);
  ASSERT_TRUE(s.RunUntil(0.2f, [&] { return knockedOut; })) << "knocked out";
  EXPECT_TRUE(source.isPlaying());
  EXPECT_TRUE(IsHitClip()) << "a hit clip, not an impact clip";

  float speedAtGetUp = -1.0f;
  ASSERT_TRUE(s.RunUntil(8.0f, [&] {
    if (Standing()) speedAtGetUp = RootBody(s, character).velocity().magnitude();
    return Standing();
  })) << "gets up by itself";
  EXPECT_LT(speedAtGetUp, 1.0f) << "only once its root is slower than 1 m/s";
  EXPECT_TRUE(s.RunUntil(5.0f, [&] {
    return Standing() && RootTransform(s, character).position().y > 0.9f && TiltDegrees(RootTransform(s, character)) < 10.0f;
  })) << "and stands";
  EXPECT_TRUE(s.AllFinite());
}

TEST_P(RagdollKnockoutTest, ASecondHitKnocksOutWithoutCuttingTheClip) {
  FireBall("Ball", 30.0f);
  ASSERT_TRUE(s.RunUntil(0.2f, [&] { return knockedOut; }));
  ASSERT_TRUE(source.isPlaying());
  const auto firstClip = source.clip;
  const double playedAt = Time::time;

  s.Frames(2);
  knockedOut = false;
  FireBall("Ball2", 30.0f);
  bool replaced = false;
  while (source.isPlaying() && Time::time < playedAt + 1.0) {
    replaced = replaced || source.clip != firstClip;
    s.Frames(1);
  }
  EXPECT_TRUE(knockedOut) << "the second ball knocked out again";
  EXPECT_FALSE(replaced);
  EXPECT_NEAR(Time::time - playedAt, firstClip->length(), 0.05) << "the clip was not restarted";
}

TEST_P(RagdollKnockoutTest, ASlowBallOnlyBumps) {
  FireBall("Ball", 12.0f);
  s.Seconds(0.5f);
  EXPECT_FALSE(knockedOut);
  EXPECT_TRUE(Standing());
}

INSTANTIATE_TEST_SUITE_P(Lab, RagdollKnockoutTest, ::testing::Values("Player", "Npc1"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace tumble::test
