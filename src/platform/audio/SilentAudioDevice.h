#pragma once

#include <unordered_map>

#include "platform/audio/AudioDevice.h"

namespace tumble {

// Plays nothing, but a voice lasts its clip's length in game time (Time::time), so game
// logic that waits for a sound behaves as with a real device, headless or not. Streams
// use up their queue at their rate on the unscaled clock, as a sound card would, whatever
// the time scale.
class SilentAudioDevice : public AudioDevice {
 public:
  Voice Play(const AudioClip& clip, float volume, bool loop) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice, float) override {}
  bool IsPlaying(Voice voice) const override;
  const char* Name() const override { return "silent"; }

  StreamFormat streamFormat() const override { return {}; }
  Voice OpenStream() override;
  void QueueSamples(Voice stream, const std::int16_t* samples, std::size_t frames) override;
  std::size_t QueuedFrames(Voice stream) const override;
  void ClearQueue(Voice stream) override;
  void SetPaused(Voice stream, bool paused) override;

  // Voices still sounding at the current game time.
  int playingCount() const;
  // Every frame a stream has used up since it opened; 0 for a closed one.
  double PlayedFrames(Voice stream) const;

 private:
  struct Playback {
    double start;
    double end;  // infinity while looping
  };
  struct Stream {
    double queued = 0.0;
    double played = 0.0;
    double lastTime = 0.0;
    bool paused = false;
  };

  // Brings a stream's counts up to the current game time.
  Stream* Advance(Voice stream) const;

  std::unordered_map<Voice, Playback> voices_;
  mutable std::unordered_map<Voice, Stream> streams_;
};

}  // namespace tumble
