#pragma once

#include <unordered_map>

#include "platform/audio/AudioDevice.h"

namespace tumble {

// Plays nothing, but a voice lasts its clip's length in game time (Time::time), so game
// logic that waits for a sound behaves as with a real device, headless or not.
class SilentAudioDevice : public AudioDevice {
 public:
  Voice Play(const AudioClip& clip, float volume, bool loop) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice, float) override {}
  bool IsPlaying(Voice voice) const override;
  const char* Name() const override { return "silent"; }
  // Voices still sounding at the current game time.
  int playingCount() const;

 private:
  struct Playback {
    double start;
    double end;  // infinity while looping
  };

  std::unordered_map<Voice, Playback> voices_;
};

}  // namespace tumble
