/*
 * Resets the shared engine state and loads settings and input map before building a named scene,
 * and reads the process's memory use.
 */
#include "BenchScene.h"

#include <fstream>
#include <unistd.h>

#include "app/Registration.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/sceneio/ProjectSettings.h"

namespace tumble::bench {

std::unique_ptr<SceneRunner> LoadScene(const std::string& name, SceneLoader*& loaderOut) {
  // Static, so the pointer handed out through loaderOut stays valid after the return.
  static SceneLoader loader(TUMBLE_SOURCE_DIR "/assets");
  Debug::SetEcho(false);
  Time::Reset();
  RegisterAllTypes();
  ProjectSettings::LoadFile(TUMBLE_SOURCE_DIR "/assets/project.json");
  Input::LoadMap(TUMBLE_SOURCE_DIR "/assets/input.json");
  loaderOut = &loader;
  return std::make_unique<SceneRunner>(loader.Load(name));
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  // statm counts pages: 250 resident pages of 4096 bytes give 1000 kB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace tumble::bench
