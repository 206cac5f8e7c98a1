#pragma once

#include <memory>
#include <unordered_map>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/SilentAudioDevice.h"

namespace tumble {

// Plays through another device, but a voice counts as playing for its clip's length in
// game time, as on the silent device. Game logic that waits for a sound to end (a hit
// sound plays only when the source is idle, and picks its clip at random) then takes the
// same turns in a recorded run and in its replay, whatever the sound card's timing.
class GameClockAudioDevice : public AudioDevice {
 public:
  explicit GameClockAudioDevice(std::unique_ptr<AudioDevice> output);

  Voice Play(const AudioClip& clip, float volume, bool loop) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice voice, float volume) override;
  bool IsPlaying(Voice voice) const override;
  const char* Name() const override { return "game clock"; }

 private:
  std::unique_ptr<AudioDevice> output_;
  SilentAudioDevice clock_;
  // The output's voice for each of the clock's.
  std::unordered_map<Voice, Voice> voices_;
};

}  // namespace tumble
