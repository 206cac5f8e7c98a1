#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tumble {

class LoadContext;

// A decoded sound file. The clip keeps what game logic needs (its true length); the
// audio device turns the file into playable samples on its own terms.
class AudioClip {
 public:
  AudioClip(std::string name, std::string filePath, int frequency, int channels, long sampleFrames);

  // Decodes a WAV file without an audio device. Throws FieldError naming the file when
  // it is missing or is not a WAV. Not cached: scene data goes through FromSceneData.
  static std::shared_ptr<AudioClip> Load(const std::string& filePath, const std::string& name);

  // Scene data: a path below the assets folder ("sounds/hit1.wav"). One instance per
  // file while anything holds it.
  static std::shared_ptr<AudioClip> FromSceneData(const nlohmann::json& data, LoadContext& context);
  std::string SceneDataName() const { return name_; }

  const std::string& filePath() const { return filePath_; }
  // Seconds, from the decoded sample count and rate.
  float length() const;
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  long sampleFrames() const { return sampleFrames_; }

 private:
  std::string name_;
  std::string filePath_;
  int frequency_;
  int channels_;
  long sampleFrames_;
};

}  // namespace tumble
