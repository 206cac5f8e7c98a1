/*
 * Plays clips on mixer channels and adds streamed samples through the music hook. A clip's voice
 * is found by searching channelVoices_ for its id, while a stream's voice is a key in streams_, so
 * calls that take either kind try streams_ first. The game thread fills the stream queues and the
 * audio thread drains them in MixStreams, both under streamLock_.
 */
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

// Clamps, then rounds to the mixer's 0..128 scale: 0.7 gives 89.6 + 0.5, cut to 90.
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
    // The subsystem stays up: quitting it waits for ALSA's device-watching thread to wake
    // from its 0.1 s sleep, which kept the first frame of a run without sound that long.
    return nullptr;
  }
  std::unique_ptr<SdlMixerDevice> device(new SdlMixerDevice());
  device->channelVoices_.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannelCount)), kNoVoice);
  // SDL may have given another rate or channel count than asked for; streams follow it.
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  // Zero means the query failed; the default format then stays and streams are not mixed.
  if (Mix_QuerySpec(&frequency, &format, &channels) != 0) {
    device->format_ = {frequency, channels};
    device->streamsPlayable_ = format == AUDIO_S16SYS;
  }
  if (!device->streamsPlayable_) Debug::LogWarning("audio: the output does not take 16-bit samples; video sound is silent");
  // Hooked last, because the audio thread may call in at once and reads the fields set above. The
  // pointer stays valid when the unique_ptr is moved, as the device itself does not move.
  Mix_HookMusic(&SdlMixerDevice::MixStreams, device.get());
  return device;
}

SdlMixerDevice::~SdlMixerDevice() {
  // The order matters: unhook first so the audio thread no longer reaches streams_, halt the
  // channels before freeing the chunks they play, and free the chunks before closing the mixer.
  Mix_HookMusic(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& [path, chunk] : chunks_) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerDevice::ChunkFor(const AudioClip& clip) {
  const std::string& path = clip.filePath();
  // Keyed by file path, so separate clip objects for the same file share one chunk.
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

// Tries a free channel first and grows the pool only when none is left: 16, then 32, then 64.
// Growing keeps the running channels and their voices; the result is negative when no channel
// could be had.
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
  // A channel keeps the volume of its previous sound, so it must be set on every start.
  Mix_Volume(channel, MixerVolume(volume));
  const Voice voice = NextVoice();
  // Overwriting the entry is what ends the earlier voice: its id is no longer found, so late calls
  // with it do nothing.
  channelVoices_[static_cast<size_t>(channel)] = voice;
  return voice;
}

int SdlMixerDevice::ChannelOf(Voice voice) const {
  // Idle channels store kNoVoice, so without this check the search would match one of them.
  if (voice == kNoVoice) return -1;
  const auto it = std::find(channelVoices_.begin(), channelVoices_.end(), voice);
  return it == channelVoices_.end() ? -1 : static_cast<int>(it - channelVoices_.begin());
}

void SdlMixerDevice::Stop(Voice voice) {
  {
    // The lock is released before any mixer call. The audio thread already holds the mixer's lock
    // when it waits for streamLock_, so taking them in the opposite order here could deadlock.
    std::lock_guard<std::mutex> lock(streamLock_);
    if (streams_.erase(voice) != 0) return;
  }
  const int channel = ChannelOf(voice);
  if (channel < 0) return;
  Mix_HaltChannel(channel);
  channelVoices_[static_cast<size_t>(channel)] = kNoVoice;
}

void SdlMixerDevice::SetVolume(Voice voice, float volume) {
  {
    std::lock_guard<std::mutex> lock(streamLock_);
    if (const auto it = streams_.find(voice); it != streams_.end()) {
      it->second.volume = std::clamp(volume, 0.0f, 1.0f);
      return;
    }
  }
  const int channel = ChannelOf(voice);
  if (channel >= 0) Mix_Volume(channel, MixerVolume(volume));
}

bool SdlMixerDevice::IsPlaying(Voice voice) const {
  {
    std::lock_guard<std::mutex> lock(streamLock_);
    if (streams_.count(voice) != 0) return true;
  }
  const int channel = ChannelOf(voice);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

AudioDevice::Voice SdlMixerDevice::OpenStream() {
  const Voice voice = NextVoice();
  std::lock_guard<std::mutex> lock(streamLock_);
  // Indexing creates the entry with its defaults: an empty queue, full volume, not paused.
  streams_[voice];
  return voice;
}

void SdlMixerDevice::QueueSamples(Voice stream, const std::int16_t* samples, std::size_t frames) {
  std::lock_guard<std::mutex> lock(streamLock_);
  const auto it = streams_.find(stream);
  if (it == streams_.end() || samples == nullptr) return;
  // Frames become single values here: 100 stereo frames append 200.
  it->second.samples.insert(it->second.samples.end(), samples, samples + frames * static_cast<std::size_t>(format_.channels));
}

std::size_t SdlMixerDevice::QueuedFrames(Voice stream) const {
  std::lock_guard<std::mutex> lock(streamLock_);
  const auto it = streams_.find(stream);
  // The max keeps a channel count of zero from dividing by zero.
  return it == streams_.end() ? 0 : it->second.samples.size() / static_cast<std::size_t>(std::max(1, format_.channels));
}

void SdlMixerDevice::ClearQueue(Voice stream) {
  std::lock_guard<std::mutex> lock(streamLock_);
  if (const auto it = streams_.find(stream); it != streams_.end()) it->second.samples.clear();
}

void SdlMixerDevice::SetPaused(Voice stream, bool paused) {
  std::lock_guard<std::mutex> lock(streamLock_);
  if (const auto it = streams_.find(stream); it != streams_.end()) it->second.paused = paused;
}

void SdlMixerDevice::MixStreams(void* self, std::uint8_t* buffer, int bytes) {
  auto& device = *static_cast<SdlMixerDevice*>(self);
  if (!device.streamsPlayable_ || bytes <= 0) return;
  auto* out = reinterpret_cast<std::int16_t*>(buffer);
  // Counts values, not frames: 4096 bytes are 2048 values, or 1024 stereo frames.
  const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(std::int16_t);
  std::lock_guard<std::mutex> lock(device.streamLock_);
  for (auto& [voice, stream] : device.streams_) {
    // Skipped before anything is taken, so a paused queue stays whole.
    if (stream.paused) continue;
    const std::size_t n = std::min(count, stream.samples.size());
    for (std::size_t i = 0; i < n; ++i) {
      const float mixed = static_cast<float>(out[i]) + static_cast<float>(stream.samples[i]) * stream.volume;
      // Clamped after each stream, since a plain cast could not hold the sum: 30000 + 10000 * 0.5
      // = 35000 becomes 32767.
      out[i] = static_cast<std::int16_t>(std::clamp(mixed, -32768.0f, 32767.0f));
    }
    // Removes just what was mixed, whatever the volume, so a muted stream still moves on. A short
    // queue leaves the rest of the buffer untouched.
    stream.samples.erase(stream.samples.begin(), stream.samples.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

}  // namespace tumble
