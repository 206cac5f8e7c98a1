#pragma once

#include <memory>
#include <string>

#include "app/CommandLine.h"

union SDL_Event;

namespace tumble {

class InputRecording;
class InputScript;
class RecordingUrlOpener;
class SceneLoader;
class SceneRunner;
class TraceWriter;

// One run of the game: set-up from the command line, then the frame loop, headless or
// in a window. Each frame: device events → input → SceneRunner::Frame (physics steps,
// updates, tasks) → rendering. With --record the events and frame lengths are kept and
// written at the end; with --replay they come from the file instead of the devices.
class Game {
 public:
  explicit Game(CommandLine options);
  ~Game();

  // The process exit code: 0 after a clean run, 1 when set-up, loading or writing the
  // recording failed.
  int Run();

  static std::string DefaultAssetRoot();

  // The pieces of Run, for a caller that runs the frames itself (a test standing in for
  // the window). Setup returns false after printing why.
  bool Setup();
  // A device event as the window delivers it: to the UI capture, the recording and input.
  void HandleDeviceEvent(const SDL_Event& event);
  // The window's size in pixels, as the canvas lays out for it; recorded with the frames.
  void SetScreenSize(int width, int height);
  // Input for this frame, then the scene's frame; returns the physics steps it took.
  int StepFrame(float deltaTime);
  // Writes the recording, if one is being made; false after printing why it failed.
  bool Finish();

 private:
  int RunHeadless();
  int RunWindowed();
  int RunReplayHeadless();
  // The next recorded frame's screen size and events, then the frame; false at the end.
  bool StepReplayFrame();
  bool Finished() const;
  // The run's summary line, then with --profile its stage times.
  void PrintSummary(const char* mode) const;
  // The stage times of the run and when its first frame showed; closes the open frame.
  void PrintProfile() const;

  CommandLine options_;
  std::string assetRoot_;
  std::unique_ptr<SceneLoader> loader_;
  std::unique_ptr<SceneRunner> runner_;
  std::unique_ptr<TraceWriter> trace_;
  std::unique_ptr<InputScript> script_;
  std::unique_ptr<InputRecording> recording_;
  std::unique_ptr<InputRecording> replay_;
  size_t replayFrame_ = 0;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
  std::unique_ptr<RecordingUrlOpener> urlRecorder_;
  long frames_ = 0;
  double firstFrameSeconds_ = 0.0;
};

}  // namespace tumble
