/*
 * Drives a single voice on the current device from the component's public fields. Play records the
 * clip and volume it started with; Update compares them with the fields each time, stopping the
 * voice when the clip was swapped and passing on a changed volume.
 */
#include "platform/audio/AudioSource.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace tumble {

void AudioSource::Play() {
  // Stopping comes before the checks, so a Play that is refused still silences the previous sound.
  Stop();
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("AudioSource on '" + gameObject().Path() + "': cannot play while disabled");
    return;
  }
  if (!clip) {
    // Warned once per source, since game logic may call Play repeatedly.
    if (!warnedNoClip_) Debug::LogWarning("AudioSource on '" + gameObject().Path() + "': Play without a clip");
    warnedNoClip_ = true;
    return;
  }
  playing_ = clip;
  appliedVolume_ = volume;
  voice_ = AudioDevice::Current().Play(*clip, volume, loop);
}

void AudioSource::Stop() {
  if (voice_ != AudioDevice::kNoVoice) AudioDevice::Current().Stop(voice_);
  voice_ = AudioDevice::kNoVoice;
  playing_.reset();
}

bool AudioSource::isPlaying() const {
  // A swapped clip reads as not playing at once, even before Update stops the old voice.
  return voice_ != AudioDevice::kNoVoice && playing_ == clip && AudioDevice::Current().IsPlaying(voice_);
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() {
  if (voice_ == AudioDevice::kNoVoice) return;
  if (playing_ != clip) {
    Stop();
    return;
  }
  if (volume != appliedVolume_) {
    appliedVolume_ = volume;
    AudioDevice::Current().SetVolume(voice_, volume);
  }
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("loop", &AudioSource::loop)
      .Property("isPlaying", &AudioSource::isPlaying)
      .Operation("Play", &AudioSource::Play)
      .Operation("Stop", &AudioSource::Stop);
}

}  // namespace tumble
