#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputMap.h"

namespace tumble {
class Scene;
class SceneLoader;
}

namespace tumble::test {

// Feeds one piece of untrusted text to the game's loaders the way a player's files reach
// them, and says what happened. Shared by the mutation run in the test suite and the
// libFuzzer target, so both hold the loaders to the same rule: refuse with a load error,
// or load into a finite scene; anything else is a fault.
class UntrustedInput {
 public:
  enum class Outcome { Refused, Ran, Faulted };
  enum class Kind { Scene, Prefab, InputScript };

  // assetRoot is the real asset folder: its prefabs, materials and input map are used.
  explicit UntrustedInput(const std::string& assetRoot);
  ~UntrustedInput();

  // why says what went wrong for Faulted (an unexpected exception, a non-finite transform).
  Outcome Feed(Kind kind, const std::string& text, std::string* why = nullptr);

 private:
  Outcome LoadScene(const SceneLoader& loader, const std::string& text, std::string* why);

  std::filesystem::path mirror_;  // the asset folder, with the fed prefab beside the real ones
  std::unique_ptr<SceneLoader> loader_;
  std::unique_ptr<SceneLoader> mirrorLoader_;
  InputMap map_;
  // The real scenes, kept loaded so their meshes stay built and shared with every load.
  std::vector<std::unique_ptr<Scene>> warm_;
};

}  // namespace tumble::test
