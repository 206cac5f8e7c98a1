#pragma once

#include <cstdint>
#include <memory>

namespace tumble {

class AudioClip;

// Where sounds go. Sources hold voices by id, so a voice that ended, was stopped or
// belongs to a device that was since replaced simply reports not playing.
class AudioDevice {
 public:
  using Voice = std::uint64_t;
  static constexpr Voice kNoVoice = 0;

  virtual ~AudioDevice() = default;

  // Starts the clip at volume 0..1; a looping voice plays until stopped.
  virtual Voice Play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void Stop(Voice voice) = 0;
  virtual void SetVolume(Voice voice, float volume) = 0;
  virtual bool IsPlaying(Voice voice) const = 0;
  virtual const char* Name() const = 0;

  // Makes a device current; nullptr goes back to the silent one.
  static void Use(std::unique_ptr<AudioDevice> device);
  // The silent device until something else is used.
  static AudioDevice& Current();
  // For windowed runs: the SDL mixer, or the silent device with one warning when no
  // output can be opened. gameClock: voices last their clips' length in game time
  // (GameClockAudioDevice), for runs that are recorded or replayed.
  static void UseMixerOrSilent(bool gameClock = false);

 protected:
  // Unique across all devices, so a stale id never matches another device's voice.
  static Voice NextVoice();
};

}  // namespace tumble
