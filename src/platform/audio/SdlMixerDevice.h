#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/audio/AudioDevice.h"

struct Mix_Chunk;

namespace tumble {

// Plays clips on SDL_mixer channels. Each file becomes one chunk in the device's format
// the first time it plays and stays until the device closes.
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

 private:
  SdlMixerDevice() = default;
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  int ChannelOf(Voice voice) const;
  int StartOnFreeChannel(Mix_Chunk* chunk, bool loop);

  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  std::unordered_set<std::string> unplayable_;
  // The voice each channel last started; a channel reused for a new voice ends the old one.
  std::vector<Voice> channelVoices_;
};

}  // namespace tumble
