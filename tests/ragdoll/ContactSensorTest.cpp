// The contact sensors on a synthesised contact: the impact sensor's knockout and sound
// thresholds on the player's torso, and the foot sensor's landing rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "RagdollLab.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/LayerMask.h"
#include "platform/physics/Collision.h"
#include "ragdoll/FeetContact.h"
#include "ragdoll/ImpactContact.h"

namespace tumble::test {
namespace {

using W = WobController;
using Clips = List<std::shared_ptr<AudioClip>>;

// Clips are compared by shared_ptr identity, not by content. A null clip is no match, even if the
// list holds a null entry.
bool Contains(const Clips& clips, const std::shared_ptr<AudioClip>& clip) {
  return clip != nullptr && std::find(clips.begin(), clips.end(), clip) != clips.end();
}

// Both lists hold several clips, so kHit and kImpact ask for a member of the right list and not
// for one particular clip.
enum class Heard { kNothing, kHit, kImpact, kWhatWasPlaying };

// The defaults describe an idle character with knockouts on, a sound source and both clip lists,
// expecting no effect. A row names just what differs from that. The name becomes the test's
// suffix, so it has to be unique and made of letters and digits.
struct ImpactCase {
  const char* name;
  float speed;
  bool knockouts = true;
  bool alreadyPlaying = false;
  bool source = true;
  bool hits = true;
  bool impacts = true;
  bool expectKnockout = false;
  Heard expectHeard = Heard::kNothing;
};

std::ostream& operator<<(std::ostream& os, const ImpactCase& c) { return os << c.name; }

class RagdollImpactTest : public ::testing::TestWithParam<ImpactCase> {
 protected:
  // The probe is built from the scenario, so s must stay declared ahead of it. Each case gets a
  // scene of its own, so changes to the controller do not leak into the next.
  RagdollImpactTest() : s("ragdoll_lab"), probe(Controller(s)) {}
  Scenario s;
  WobControllerProbe probe;
};

// By the contact speed: a knockout, and at most one clip.
TEST_P(RagdollImpactTest, BySpeed) {
  const ImpactCase& c = GetParam();
  W& w = probe.controller();
  AudioSource& source = s.Get<AudioSource>("Player");
  // Copied before the lists may be cleared below, so that Contains can still tell which list a
  // clip came from.
  const Clips hits = w.Hits, impacts = w.Impacts;
  ASSERT_EQ(hits.size(), 2u);
  ASSERT_EQ(impacts.size(), 3u);
  w.canBeKnockoutByImpact = c.knockouts;
  if (!c.source) w.SoundSource = nullptr;
  if (!c.hits) w.Hits.clear();
  if (!c.impacts) w.Impacts.clear();
  const auto playing = AudioClip::Load(TUMBLE_SOURCE_DIR "/assets/sounds/step.wav", "step");
  if (c.alreadyPlaying) {
    source.clip = playing;
    source.Play();
    ASSERT_TRUE(source.isPlaying());
  }
  // Marks the drives so that DriveWasWritten can tell later whether the contact wrote them, which
  // is why it has to come before the contact.
  MarkAllDrives(probe);

  Collision hit;
  hit.gameObject = &s.Object("Npc1/Root");
  hit.relativeVelocity = Vector3(0.6f, 0.0f, -0.8f) * c.speed;  // length exactly c.speed
  // The sensor is called directly and no frame runs, so the checks see the effect of this one
  // contact and no physics.
  s.Get<ImpactContact>(kPlayerBody).OnCollisionEnter(hit);

  EXPECT_EQ(probe.isRagdoll(), c.expectKnockout);
  EXPECT_EQ(probe.balanced(), !c.expectKnockout);
  EXPECT_EQ(DriveWasWritten(probe, W::kRoot), c.expectKnockout);
  switch (c.expectHeard) {
    case Heard::kNothing:
      // With SoundSource set to null the component itself still exists, so this shows that it was
      // left alone. Its clip is expected to be null because these rows assign none.
      EXPECT_FALSE(source.isPlaying());
      EXPECT_EQ(source.clip, nullptr);
      break;
    case Heard::kHit:
      EXPECT_TRUE(source.isPlaying());
      EXPECT_TRUE(Contains(hits, source.clip)) << "a hit clip";
      break;
    case Heard::kImpact:
      EXPECT_TRUE(source.isPlaying());
      EXPECT_TRUE(Contains(impacts, source.clip)) << "an impact clip";
      break;
    case Heard::kWhatWasPlaying:
      EXPECT_TRUE(source.isPlaying());
      EXPECT_EQ(source.clip, playing) << "a playing clip is never cut off";
      break;
  }
}

// Both limits are exclusive: 10 does nothing, 15 and 20 play an impact clip, and 25 knocks out
// with a hit clip. An empty Hits list at 25 falls back to an impact clip, but an empty Impacts
// list at 15 stays silent, because a hit clip needs more than 20. The knockout does not depend on
// sound.
INSTANTIATE_TEST_SUITE_P(
    Table, RagdollImpactTest,
    ::testing::Values(
        ImpactCase{.name = "AtExactlyTheImpactThresholdNothing", .speed = 10.0f},
        ImpactCase{.name = "AboveTheImpactThresholdAnImpactClip", .speed = 15.0f, .expectHeard = Heard::kImpact},
        ImpactCase{.name = "AtExactlyTheKnockoutThresholdOnlyAnImpactClip", .speed = 20.0f, .expectHeard = Heard::kImpact},
        ImpactCase{.name = "AboveItAKnockoutAndAHitClip", .speed = 25.0f, .expectKnockout = true, .expectHeard = Heard::kHit},
        ImpactCase{.name = "WhilePlayingAKnockoutAndNoClip", .speed = 25.0f, .alreadyPlaying = true,
                   .expectKnockout = true, .expectHeard = Heard::kWhatWasPlaying},
        ImpactCase{.name = "WhilePlayingBelowTheKnockoutNoClip", .speed = 15.0f, .alreadyPlaying = true,
                   .expectHeard = Heard::kWhatWasPlaying},
        ImpactCase{.name = "KnockoutsOffOnlyAnImpactClip", .speed = 25.0f, .knockouts = false, .expectHeard = Heard::kImpact},
        ImpactCase{.name = "NoSourceStillKnocksOut", .speed = 25.0f, .source = false, .expectKnockout = true},
        ImpactCase{.name = "NoHitClipsKnockoutWithAnImpactClip", .speed = 25.0f, .hits = false, .expectKnockout = true,
                   .expectHeard = Heard::kImpact},
        ImpactCase{.name = "NoImpactClipsKnockoutWithAHitClip", .speed = 25.0f, .impacts = false, .expectKnockout = true,
                   .expectHeard = Heard::kHit},
        ImpactCase{.name = "NoImpactClipsBelowTheKnockoutNothing", .speed = 15.0f, .impacts = false},
        ImpactCase{.name = "NoClipsAtAllStillKnocksOut", .speed = 25.0f, .hits = false, .impacts = false,
                   .expectKnockout = true}),
    [](const ::testing::TestParamInfo<ImpactCase>& info) { return std::string(info.param.name); });

// A plain test on the parameterised fixture, so it must not call GetParam. The drives are marked
// after the first ActivateRagdoll, so the 25 read at the end has to come from the contact at speed
// 30.
TEST_F(RagdollImpactTest, AHardHitOnALimpCharacterWritesTheLimpDrivesAgain) {
  probe.controller().ActivateRagdoll();
  MarkAllDrives(probe);
  Collision hit;
  hit.gameObject = &s.Object("Ground");
  hit.relativeVelocity = {0, 30, 0};
  s.Get<ImpactContact>(kPlayerRoot).OnCollisionEnter(hit);
  EXPECT_TRUE(probe.isRagdoll());
  EXPECT_FLOAT_EQ(probe.Joint(W::kRoot).angularXDrive.positionSpring, 25.0f);
}

struct FootCase {
  const char* name;
  bool inAir, isJumping, jumping;
  const char* otherLayer;
  bool expectInAir, expectResetPose;
};

std::ostream& operator<<(std::ostream& os, const FootCase& c) { return os << c.name; }

class RagdollFootContactTest : public ::testing::TestWithParam<FootCase> {
 protected:
  RagdollFootContactTest() : s("ragdoll_lab"), probe(Controller(s)) {}
  Scenario s;
  WobControllerProbe probe;
};

// Only an airborne character lands, after the launch, and only on the ground layer.
TEST_P(RagdollFootContactTest, Landing) {
  const FootCase& c = GetParam();
  W& w = probe.controller();
  w.inAir = c.inAir;
  w.isJumping = c.isJumping;
  w.jumping = c.jumping;
  probe.resetPose() = false;
  // The object needs no collider, since the contact is made by hand and the outcome here turns on
  // its layer.
  GameObject& other = s.scene().CreateGameObject("Other", nullptr);
  other.layer = LayerMask::NameToLayer(c.otherLayer);

  Collision touch;
  touch.gameObject = &other;
  s.Get<FeetContact>(kPlayerLeftFoot).OnCollisionEnter(touch);

  EXPECT_EQ(w.inAir, c.expectInAir);
  EXPECT_EQ(probe.resetPose(), c.expectResetPose);
  EXPECT_EQ(w.isJumping, c.isJumping);
  EXPECT_EQ(w.jumping, c.jumping);
}

// Landing takes inAir true, both jump flags false and the Ground layer, a combination that just
// the first row has. It clears inAir and asks for a pose reset; in the other rows inAir keeps its
// value.
INSTANTIATE_TEST_SUITE_P(
    Table, RagdollFootContactTest,
    ::testing::Values(FootCase{"AirborneOnGroundLands", true, false, false, "Ground", false, true},
                      FootCase{"AirborneOnAnotherLayerStaysAirborne", true, false, false, "Props", true, false},
                      FootCase{"AirborneOnAnotherCharacterStaysAirborne", true, false, false, "Player_2", true, false},
                      FootCase{"DuringTheLaunchIgnored", false, true, true, "Ground", false, false},
                      FootCase{"AirborneWhileLaunchingIgnored", true, true, true, "Ground", true, false},
                      FootCase{"AirborneWithAJumpRequestStaysAirborne", true, false, true, "Ground", true, false},
                      FootCase{"GroundedIgnored", false, false, false, "Ground", false, false}),
    [](const ::testing::TestParamInfo<FootCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tumble::test
