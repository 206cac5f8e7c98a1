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

  // source: the name or path the scene was loaded from, for ReloadScene.
  explicit SceneRunner(std::unique_ptr<Scene> scene, std::string source = {});

  Scene& scene() { return *scene_; }
  void SetLoader(SceneLoader loader) { loader_ = std::move(loader); }
  // Switches at the end of the current frame; objects kept with DontDestroyOnLoad move over.
  void LoadScene(const std::string& nameOrPath);
  // Loads the current scene afresh from its file, at the end of the frame.
  void ReloadScene();

  // Runs one frame that lasted unscaledDeltaTime of real time (game time advances by that
  // times Time::timeScale); returns the number of physics steps taken.
  int Frame(float unscaledDeltaTime);
  void FixedStep();

  static SceneRunner* current() { return current_; }

  // Called after every physics step, once its contacts are dispatched (the trace writer).
  std::function<void()> afterFixedStep;
  // Called once another scene has replaced the current one, with the new scene.
  std::function<void(Scene&)> afterSceneSwitch;

 private:
  void SwitchScene();

  std::unique_ptr<Scene> scene_;
  SceneLoader loader_;
  std::string source_;
  std::string pendingScene_;
  double accumulator_ = 0.0;
  static inline SceneRunner* current_ = nullptr;
};

}  // namespace tumble
