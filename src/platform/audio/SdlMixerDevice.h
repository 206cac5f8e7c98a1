#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/audio/AudioDevice.h"

struct Mix_Chunk;

namespace tumble {

// Plays clips on SDL_mixer channels. Each file becomes one chunk in the device's format
// the first time it plays and stays until the device closes. Streams are mixed in from
// the mixer's music hook, on SDL's audio thread; their queues are the only state that
// thread shares, behind one lock.
class SdlMixerDevice : public AudioDevice {
 public:
  // Opens the default output; nullptr with the reason in *error when there is none.
  static std::unique_ptr<SdlMixerDevice> Open(std::string* error);
  ~SdlMixerDevice() override;
  SdlMixerDevice(const SdlMixerDevice&) = delete;
  SdlMixerDevice& operator=(const SdlMixerDevice&) = delete;

  Voice Play(const AudioClip& clip, float volume, bool loop) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice voice, float volume) override;
  bool IsPlaying(Voice voice) const override;
  const char* Name() const override { return "SDL_mixer"; }

  StreamFormat streamFormat() const override { return format_; }
  Voice OpenStream() override;
  void QueueSamples(Voice stream, const std::int16_t* samples, std::size_t frames) override;
  std::size_t QueuedFrames(Voice stream) const override;
  void ClearQueue(Voice stream) override;
  void SetPaused(Voice stream, bool paused) override;

 private:
  SdlMixerDevice() = default;
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  int ChannelOf(Voice voice) const;
  int StartOnFreeChannel(Mix_Chunk* chunk, bool loop);
  // The music hook: adds every unpaused stream to the buffer SDL_mixer is filling.
  static void MixStreams(void* self, std::uint8_t* buffer, int bytes);

  struct Stream {
    std::deque<std::int16_t> samples;
    float volume = 1.0f;
    bool paused = false;
  };

  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  std::unordered_set<std::string> unplayable_;
  // The voice each channel last started; a channel reused for a new voice ends the old one.
  std::vector<Voice> channelVoices_;
  StreamFormat format_;
  // Whether the output takes 16-bit samples; streams stay silent otherwise.
  bool streamsPlayable_ = false;
  mutable std::mutex streamLock_;
  std::unordered_map<Voice, Stream> streams_;
};

}  // namespace tumble
