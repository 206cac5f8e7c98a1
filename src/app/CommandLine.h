#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/render/GraphicsQuality.h"

namespace tumble {

// The command line of `tumble`; see Usage() for every option.
struct CommandLine {
  std::string scene;  // empty: the default scene
  bool headless = false;
  float frameDt = 1.0f / 60.0f;
  std::optional<float> seconds;
  std::string inputFile;
  std::string recordFile;
  std::string replayFile;
  std::string traceFile;
  std::vector<std::string> watches;
  std::string logFile;
  std::string screenshotFile;
  int frames = 0;
  std::string dataDir;
  std::string language;
  std::string assetRoot;
  std::string flagAddress;  // empty: the scene's own flagRequestAddress
  bool touch = false;
  bool debugDraw = false;
  bool inspector = false;
  bool profile = false;
  GraphicsQuality graphics = GraphicsQuality::Auto;
  // The window's size in screen pixels (--window WxH), the screen the UI lays out on.
  int windowWidth = 1280;
  int windowHeight = 720;
  unsigned seed = 12345;
  // Threads of the physics step (--threads N); unset: the project's setting.
  std::optional<int> threads;
  bool help = false;

  // Throws std::invalid_argument with a message naming the bad option.
  static CommandLine Parse(const std::vector<std::string>& args);
  static std::string Usage();
};

}  // namespace tumble
