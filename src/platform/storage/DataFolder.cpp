#include "platform/storage/DataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/core/Debug.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tumble {

namespace {

namespace fs = std::filesystem;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// fs::create_directories would use 0777 less the umask; saved data is for this user only.
bool MakeFolders(const fs::path& folder, std::string& why) {
  fs::path sofar;
  for (const fs::path& part : folder) {
    sofar /= part;
    if (::mkdir(sofar.c_str(), 0700) == 0) continue;
    const int error = errno;
    std::error_code ec;
    // A folder that is there already is fine, whatever mkdir said (the browser's file
    // system answers EINVAL for "/").
    if (fs::is_directory(sofar, ec)) continue;
    why = error == EEXIST ? sofar.string() + " is not a folder" : sofar.string() + ": " + std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace

std::optional<fs::path> DataFolder::Resolve(const std::optional<fs::path>& overrideDir) {
  fs::path folder;
  std::error_code ec;
  if (overrideDir && !overrideDir->empty()) {
    folder = fs::absolute(*overrideDir, ec);
    if (ec) folder = *overrideDir;
  } else if (const fs::path xdg = Environment("XDG_DATA_HOME"); xdg.is_absolute()) {
    // A relative XDG_DATA_HOME is invalid by the XDG base directory rules and is ignored.
    folder = xdg / kAppFolder;
  } else if (const fs::path home = Environment("HOME"); !home.empty()) {
    folder = home / ".local" / "share" / kAppFolder;
  } else {
    Debug::LogError("No data folder: neither XDG_DATA_HOME nor HOME is set; pass --data-dir");
    return std::nullopt;
  }

  std::string why;
  if (!MakeFolders(folder, why)) {
    Debug::LogError("Cannot make the data folder " + folder.string() + ": " + why);
    return std::nullopt;
  }
  return folder;
}

void DataFolder::Persist() {
#ifdef __EMSCRIPTEN__
  // The page defines the write-back (src/app/web/pre.js), beside the mount it belongs to.
  EM_ASM(Module.persistDataFolder());
#endif
}

}  // namespace tumble
