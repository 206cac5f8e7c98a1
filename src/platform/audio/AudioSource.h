#pragma once

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Plays one clip at a time on the current audio device.
//   source->clip = hit; source->Play();  ...  if (!source->isPlaying()) ...
// Disabling the component or its object stops it. Assigning another clip stops the old
// one; the new one waits for Play.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  bool playOnAwake = false;
  bool loop = false;

  // Starts the current clip from its beginning, cutting off whatever this source played.
  void Play();
  void Stop();
  // From Play until the clip's length has passed in game time (forever when looping),
  // or until Stop.
  bool isPlaying() const;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Reflect(TypeBuilder<AudioSource>& t);

 private:
  AudioDevice::Voice voice_ = AudioDevice::kNoVoice;
  // The clip the voice plays; compared with `clip` to notice a replaced clip.
  std::shared_ptr<AudioClip> playing_;
  float appliedVolume_ = 1.0f;
  bool warnedNoClip_ = false;
};

}  // namespace tumble
