#pragma once

#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace tumble {

class InputScript;
class RecordingUrlOpener;
class SceneLoader;
class SceneRunner;
class TraceWriter;

// One run of the game: set-up from the command line, then the frame loop, headless or
// in a window. Each frame: input → SceneRunner::Frame (physics steps, updates, tasks) →
// rendering.
class Game {
 public:
  explicit Game(CommandLine options);
  ~Game();

  // The process exit code: 0 after a clean run, 1 when set-up or loading failed.
  int Run();

  static std::string DefaultAssetRoot();

 private:
  bool Setup();
  int RunHeadless();
  int RunWindowed();
  // Input for this frame, then the scene's frame; returns the physics steps it took.
  int StepFrame(float deltaTime);
  bool Finished() const;
  void PrintSummary(const char* mode) const;

  CommandLine options_;
  std::string assetRoot_;
  std::unique_ptr<SceneLoader> loader_;
  std::unique_ptr<SceneRunner> runner_;
  std::unique_ptr<TraceWriter> trace_;
  std::unique_ptr<InputScript> script_;
  std::unique_ptr<RecordingUrlOpener> urlRecorder_;
  long frames_ = 0;
};

}  // namespace tumble
