#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Scene.h"

namespace tumble {

// Advances the current scene through the frame order: physics steps owed by the
// accumulator (FixedUpdate → step tasks → simulate → contacts), then Update → due calls →
// work posted from other threads → frame tasks → animation, then deferred destroys and
// any scene switch. Input comes before a frame and rendering after it; the caller does both.
class SceneRunner {
 public:
  // Makes a scene by name or path; throws std::runtime_error with a clear message.
  using SceneLoader = std::function<std::unique_ptr<Scene>(const std::string& nameOrPath)>;

  explicit SceneRunner(std::unique_ptr<Scene> scene);

  Scene& scene() { return *scene_; }
  void SetLoader(SceneLoader loader) { loader_ = std::move(loader); }
  // Switches at the end of the current frame; objects kept with DontDestroyOnLoad move over.
  void LoadScene(const std::string& nameOrPath) { pendingScene_ = nameOrPath; }

  // Runs one frame of length deltaTime; returns the number of physics steps taken.
  int Frame(float deltaTime);
  void FixedStep();

  static SceneRunner* current() { return current_; }

  // Called after every physics step, once its contacts are dispatched (the trace writer).
  std::function<void()> afterFixedStep;

 private:
  void SwitchScene();

  std::unique_ptr<Scene> scene_;
  SceneLoader loader_;
  std::string pendingScene_;
  double accumulator_ = 0.0;
  static inline SceneRunner* current_ = nullptr;
};

}  // namespace tumble
