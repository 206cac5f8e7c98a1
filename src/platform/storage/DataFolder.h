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

  // Call after each write in the folder. On the desktop the write is on disk already. In the
  // browser the folder is a copy in memory of a browser database (IndexedDB, loaded by the
  // page before the game starts), and this starts writing it back; writes made meanwhile
  // follow in one more pass.
  static void Persist();
};

}  // namespace tumble
