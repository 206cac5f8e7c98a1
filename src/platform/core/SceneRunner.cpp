/*
 * Runs the game one frame at a time. Frame sets the clocks, starts new objects, takes the physics
 * steps owed through FixedStep, then makes one pass each of updates, calls, posted work, tasks and
 * animation. Destroys and a scene change wait until those passes are over, so no handler loses its
 * scene while it runs; LoadScene merely notes the wanted name for SwitchScene.
 */
#include "platform/core/SceneRunner.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/Debug.h"
#include "platform/core/ProfileScope.h"
#include "platform/core/Time.h"
#include "platform/tasks/InvokeScheduler.h"
#include "platform/tasks/MainThreadQueue.h"
#include "platform/tasks/TaskScheduler.h"

namespace tumble {

SceneRunner::SceneRunner(std::unique_ptr<Scene> scene, std::string source)
    : scene_(std::move(scene)), source_(std::move(source)) {
  current_ = this;
}

void SceneRunner::LoadScene(const std::string& nameOrPath) { pendingScene_ = nameOrPath; }

void SceneRunner::ReloadScene() { LoadScene(source_.empty() ? scene_->name() : source_); }

int SceneRunner::Frame(float unscaledDeltaTime) {
  current_ = this;
  // A negative or non-finite scale would run the clocks backwards; it stops them instead.
  if (!(Time::timeScale >= 0.0f) || !std::isfinite(Time::timeScale)) Time::timeScale = 0.0f;
  const float deltaTime = unscaledDeltaTime * Time::timeScale;
  Time::frameCount += 1;
  Time::unscaledDeltaTime = unscaledDeltaTime;
  Time::unscaledTime += unscaledDeltaTime;
  Time::deltaTime = deltaTime;
  Time::time += deltaTime;
  {
    ProfileScope timed("Start");
    scene_->RunStarts();
  }

  // Physics steps owed; a frame that owes more than the cap drops the rest.
  const double h = Time::fixedDeltaTime;
  accumulator_ += deltaTime;
  int steps = 0;
  {
    ProfileScope timed("physics steps");
    // With h = 0.02, a 0.05 s frame takes two steps and leaves 0.01 for the next. The 1e-9 lets a
    // sum that rounding left a hair short of h still count as a whole step.
    while (accumulator_ + 1e-9 >= h && steps < Time::maximumStepsPerFrame) {
      accumulator_ -= h;
      FixedStep();
      ++steps;
    }
  }
  // At the cap, at most one step carries over: 0.3 s owed at h = 0.02 takes five steps, and the
  // 0.2 left is cut to 0.02.
  if (steps == Time::maximumStepsPerFrame) accumulator_ = std::min(accumulator_, h);

  // FixedStep recomputes deltaTime from the current timeScale, which a handler may have changed;
  // the passes below get the value fixed at the frame's start.
  Time::deltaTime = deltaTime;
  {
    ProfileScope timed("Update");
    scene_->RunUpdate();
  }
  {
    ProfileScope timed("calls");
    scene_->invokes().Run();
  }
  {
    ProfileScope timed("posted");
    MainThreadQueue::RunPosted();
  }
  {
    ProfileScope timed("tasks");
    scene_->tasks().RunFrame();
  }
  {
    ProfileScope timed("animation");
    scene_->RunLateFrame(deltaTime);
  }
  {
    ProfileScope timed("destroys");
    scene_->FlushDestroys();
  }
  if (!pendingScene_.empty()) {
    ProfileScope timed("scene load");
    SwitchScene();
  }
  return steps;
}

void SceneRunner::FixedStep() {
  Time::inFixedStep = true;
  Time::deltaTime = Time::fixedDeltaTime;
  Time::fixedStepCount += 1;
  Time::fixedTime += Time::fixedDeltaTime;
  {
    ProfileScope timed("FixedUpdate");
    scene_->RunFixedUpdate();
  }
  {
    ProfileScope timed("step tasks");
    scene_->tasks().RunFixedStep();
  }
  scene_->RunSimulate(Time::fixedDeltaTime);
  Time::inFixedStep = false;
  Time::deltaTime = Time::unscaledDeltaTime * Time::timeScale;
  if (afterFixedStep) {
    ProfileScope timed("trace");
    afterFixedStep();
  }
}

void SceneRunner::SwitchScene() {
  // Emptied before loading, so a failed load is not tried again next frame, and a LoadScene made
  // from afterSceneSwitch is kept for the next frame's end.
  const std::string target = std::exchange(pendingScene_, {});
  if (!loader_) {
    Debug::LogError("cannot load scene '" + target + "': no scene loader");
    return;
  }
  std::unique_ptr<Scene> next;
  try {
    next = loader_(target);
  } catch (const std::exception& e) {
    // The current scene stays: a scene that fails to load never replaces a working one.
    Debug::LogError(e.what());
    return;
  }
  // Must come before the assignment below, which destroys the old scene and whatever it still
  // owns.
  scene_->TransferKeptObjects(*next);
  scene_ = std::move(next);
  source_ = target;
  if (afterSceneSwitch) afterSceneSwitch(*scene_);
}

}  // namespace tumble
