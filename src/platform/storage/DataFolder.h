#pragma once

#include <filesystem>
#include <optional>

namespace tumble {

// Where the game keeps what it saves for this user.
class DataFolder {
 public:
  static constexpr const char* kAppFolder = "tumble";

  // overrideDir (--data-dir) when given, else $XDG_DATA_HOME/tumble, else
  // $HOME/.local/share/tumble. Missing folders are created with mode 0700. nullopt, with an
  // error logged, when there is no such folder and it cannot be made.
  static std::optional<std::filesystem::path> Resolve(
      const std::optional<std::filesystem::path>& overrideDir = std::nullopt);
};

}  // namespace tumble
