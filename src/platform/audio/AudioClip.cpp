/*
 * Turns a sound path from scene data into a shared clip that holds the rate, channel count and
 * frame count, but no samples. FromSceneData resolves the path and looks in a process-wide table
 * of weak pointers; only when no live clip is found does Load decode the file. Problems with the
 * data or the file surface as FieldError.
 */
#include "platform/audio/AudioClip.h"

#include <SDL.h>

#include <filesystem>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/FieldError.h"
#include "platform/reflect/LoadContext.h"

namespace tumble {

namespace {

std::unordered_map<std::string, std::weak_ptr<AudioClip>>& LoadedFiles() {
  static std::unordered_map<std::string, std::weak_ptr<AudioClip>> files;
  return files;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::string filePath, int frequency, int channels, long sampleFrames)
    : name_(std::move(name)),
      filePath_(std::move(filePath)),
      frequency_(frequency),
      channels_(channels),
      sampleFrames_(sampleFrames) {}

float AudioClip::length() const {
  return frequency_ > 0 ? static_cast<float>(static_cast<double>(sampleFrames_) / frequency_) : 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& filePath, const std::string& name) {
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing, so it too ends
  // in a FieldError.
  if (!std::filesystem::is_regular_file(filePath, ec)) {
    throw FieldError("expected a sound file at " + name + ", found none (" + filePath + ")");
  }
  SDL_RWops* file = SDL_RWFromFile(filePath.c_str(), "rb");
  if (file == nullptr) throw FieldError("cannot open the sound file " + name + ": " + SDL_GetError());
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 bytes = 0;
  // The 1 hands the file over to SDL, which closes it on success and on failure.
  if (SDL_LoadWAV_RW(file, 1, &spec, &samples, &bytes) == nullptr) {
    throw FieldError("expected a WAV sound in " + name + ": " + SDL_GetError());
  }
  SDL_FreeWAV(samples);
  // 16-bit stereo gives 16 / 8 * 2 = 4 bytes per frame, so 176400 bytes are 44100 frames.
  const int bytesPerFrame = static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  if (bytesPerFrame <= 0 || spec.freq <= 0) {
    throw FieldError("expected a WAV sound with a sample rate and channels in " + name);
  }
  return std::make_shared<AudioClip>(name, filePath, spec.freq, spec.channels, static_cast<long>(bytes / bytesPerFrame));
}

std::shared_ptr<AudioClip> AudioClip::FromSceneData(const nlohmann::json& data, LoadContext& context) {
  if (!data.is_string()) {
    throw FieldError("expected a sound file path (\"sounds/hit1.wav\"), got " + codec_detail::KindOf(data));
  }
  const std::string name = data.get<std::string>();
  const std::string path = context.AssetPath(name);
  // If Load throws, the entry stays empty and the next request tries the file again.
  std::weak_ptr<AudioClip>& cached = LoadedFiles()[path];
  if (std::shared_ptr<AudioClip> existing = cached.lock()) return existing;
  std::shared_ptr<AudioClip> clip = Load(path, name);
  cached = clip;
  return clip;
}

}  // namespace tumble
