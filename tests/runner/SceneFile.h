#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace tumble::test {

// A small scene written to a temporary file, so a Scenario loads it as it loads the real
// ones. The file goes when this does.
class SceneFile {
 public:
  SceneFile(const std::string& name, const std::string& objects)
      : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".json")) {
    std::ofstream(path_) << "{\"objects\": [" << objects << "]}";
  }
  ~SceneFile() { std::filesystem::remove(path_); }
  SceneFile(const SceneFile&) = delete;
  SceneFile& operator=(const SceneFile&) = delete;

  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tumble::test
