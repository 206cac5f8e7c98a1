#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tumble {

class AudioClip;

// Where sounds go. Sources hold voices by id, so a voice that ended, was stopped or
// belongs to a device that was since replaced simply reports not playing.
//
// A stream is a voice that plays samples as they are handed to it (a video's sound):
//   Voice s = device.OpenStream();  device.QueueSamples(s, samples, frames);
//   ... device.QueuedFrames(s) tells how far playback has got; Stop(s) closes it.
// Its samples are 16-bit, interleaved, at streamFormat()'s rate and channel count.
class AudioDevice {
 public:
  using Voice = std::uint64_t;
  static constexpr Voice kNoVoice = 0;

  struct StreamFormat {
    int frequency = 44100;
    int channels = 2;
  };

  virtual ~AudioDevice() = default;

  // Starts the clip at volume 0..1; a looping voice plays until stopped.
  virtual Voice Play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void Stop(Voice voice) = 0;
  virtual void SetVolume(Voice voice, float volume) = 0;
  virtual bool IsPlaying(Voice voice) const = 0;
  virtual const char* Name() const = 0;

  virtual StreamFormat streamFormat() const = 0;
  // Starts silent and unpaused; it plays what is queued and is silent while it runs dry.
  virtual Voice OpenStream() = 0;
  // Appends `frames` sample frames (frames x channels values). Ignored for a closed stream.
  virtual void QueueSamples(Voice stream, const std::int16_t* samples, std::size_t frames) = 0;
  // Frames queued and not played yet; 0 for a closed stream.
  virtual std::size_t QueuedFrames(Voice stream) const = 0;
  virtual void ClearQueue(Voice stream) = 0;
  // A paused stream keeps its queue and plays on from there when resumed.
  virtual void SetPaused(Voice stream, bool paused) = 0;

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
