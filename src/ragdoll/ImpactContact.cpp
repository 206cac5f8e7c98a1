/*
 * Measures a contact by its relative speed and compares that with two separate thresholds on the
 * controller, one for the knockout and one for the impact sound. Sounds are optional: without a
 * source or clips the knockout still happens.
 */
#include "ragdoll/ImpactContact.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Random.h"
#include "platform/physics/Collision.h"
#include "ragdoll/WobController.h"

namespace tumble {

namespace {

// An empty list counts as unset: there is no clip to pick.
void PlayRandom(AudioSource& source, const List<std::shared_ptr<AudioClip>>& clips) {
  // Callers check that the list is not empty, since an index is always taken.
  source.clip = clips[static_cast<size_t>(Random::Range(0, clips.Count()))];
  source.Play();
}

}  // namespace

void ImpactContact::OnCollisionEnter(const Collision& collision) {
  WobController& player = *Wob_Player;
  const float s = collision.relativeVelocity.magnitude();
  AudioSource* source = player.SoundSource.TryGet();

  if (player.canBeKnockoutByImpact && s > player.requiredForceToBeKO) {
    player.ActivateRagdoll();
    if (source != nullptr && !source->isPlaying() && !player.Hits.empty()) PlayRandom(*source, player.Hits);
  }
  // By default a speed of 15 passes only this test, while 25 passes both; the fresh isPlaying
  // check keeps this clip from replacing a hit clip that is already sounding.
  if (s > player.ImpactForce && source != nullptr && !source->isPlaying() && !player.Impacts.empty()) {
    PlayRandom(*source, player.Impacts);
  }
}

void ImpactContact::Reflect(TypeBuilder<ImpactContact>& t) { t.Field("Wob_Player", &ImpactContact::Wob_Player); }

}  // namespace tumble
