#include "platform/audio/SdlMixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/core/Debug.h"

namespace tumble {

namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr int kFirstChannelCount = 16;
// Enough for every knock of a busy fight; past it the newest sound is dropped.
constexpr int kMaxChannelCount = 64;

int MixerVolume(float volume) {
  return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

std::unique_ptr<SdlMixerDevice> SdlMixerDevice::Open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error != nullptr) *error = SDL_GetError();
    return nullptr;
  }
  if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kOutputChannels, kBufferFrames) != 0) {
    if (error != nullptr) *error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<SdlMixerDevice> device(new SdlMixerDevice());
  device->channelVoices_.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannelCount)), kNoVoice);
  return device;
}

SdlMixerDevice::~SdlMixerDevice() {
  Mix_HaltChannel(-1);
  for (auto& [path, chunk] : chunks_) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerDevice::ChunkFor(const AudioClip& clip) {
  const std::string& path = clip.filePath();
  if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
  if (unplayable_.count(path)) return nullptr;
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (chunk == nullptr) {
    // The clip decoded when it loaded, so this is a vanished or changed file: say so once.
    Debug::LogError("audio: cannot play " + clip.SceneDataName() + ": " + Mix_GetError());
    unplayable_.insert(path);
    return nullptr;
  }
  chunks_.emplace(path, chunk);
  return chunk;
}

int SdlMixerDevice::StartOnFreeChannel(Mix_Chunk* chunk, bool loop) {
  const int loops = loop ? -1 : 0;
  int channel = Mix_PlayChannel(-1, chunk, loops);
  if (channel < 0 && static_cast<int>(channelVoices_.size()) < kMaxChannelCount) {
    const int grown = Mix_AllocateChannels(std::min(kMaxChannelCount, static_cast<int>(channelVoices_.size()) * 2));
    channelVoices_.resize(static_cast<size_t>(grown), kNoVoice);
    channel = Mix_PlayChannel(-1, chunk, loops);
  }
  return channel;
}

AudioDevice::Voice SdlMixerDevice::Play(const AudioClip& clip, float volume, bool loop) {
  Mix_Chunk* chunk = ChunkFor(clip);
  if (chunk == nullptr) return kNoVoice;
  const int channel = StartOnFreeChannel(chunk, loop);
  if (channel < 0 || channel >= static_cast<int>(channelVoices_.size())) return kNoVoice;
  Mix_Volume(channel, MixerVolume(volume));
  const Voice voice = NextVoice();
  channelVoices_[static_cast<size_t>(channel)] = voice;
  return voice;
}

int SdlMixerDevice::ChannelOf(Voice voice) const {
  if (voice == kNoVoice) return -1;
  const auto it = std::find(channelVoices_.begin(), channelVoices_.end(), voice);
  return it == channelVoices_.end() ? -1 : static_cast<int>(it - channelVoices_.begin());
}

void SdlMixerDevice::Stop(Voice voice) {
  const int channel = ChannelOf(voice);
  if (channel < 0) return;
  Mix_HaltChannel(channel);
  channelVoices_[static_cast<size_t>(channel)] = kNoVoice;
}

void SdlMixerDevice::SetVolume(Voice voice, float volume) {
  const int channel = ChannelOf(voice);
  if (channel >= 0) Mix_Volume(channel, MixerVolume(volume));
}

bool SdlMixerDevice::IsPlaying(Voice voice) const {
  const int channel = ChannelOf(voice);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

}  // namespace tumble
