#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/SilentAudioDevice.h"

namespace tumble {

// Plays through another device, but a voice counts as playing for its clip's length in
// game time, as on the silent device. Game logic that waits for a sound to end (a hit
// sound plays only when the source is idle, and picks its clip at random) then takes the
// same turns in a recorded run and in its replay, whatever the sound card's timing.
// Streams go straight to the output: what they play is kept in step with the sound card,
// and no game logic waits on them.
class GameClockAudioDevice : public AudioDevice {
 public:
  explicit GameClockAudioDevice(std::unique_ptr<AudioDevice> output);

  Voice Play(const AudioClip& clip, float volume, bool loop) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice voice, float volume) override;
  bool IsPlaying(Voice voice) const override;
  const char* Name() const override { return "game clock"; }

  StreamFormat streamFormat() const override { return output_->streamFormat(); }
  Voice OpenStream() override;
  void QueueSamples(Voice stream, const std::int16_t* samples, std::size_t frames) override;
  std::size_t QueuedFrames(Voice stream) const override;
  void ClearQueue(Voice stream) override;
  void SetPaused(Voice stream, bool paused) override;

 private:
  std::unique_ptr<AudioDevice> output_;
  SilentAudioDevice clock_;
  // The output's voice for each of the clock's.
  std::unordered_map<Voice, Voice> voices_;
  // The output's streams, under their own ids.
  std::unordered_set<Voice> streams_;
};

}  // namespace tumble
