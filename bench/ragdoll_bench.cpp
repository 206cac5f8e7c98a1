// What the active ragdoll controller costs: its per-frame pass (WobController::Update) and
// its per-step pass (WobController::FixedUpdate) per character, beside the physics step of
// the same scene. The lab scene is loaded headless with extra characters without input
// spread over its ground, and run frame by frame in the engine's own order, except that
// the controllers are called (and timed) one by one instead of through the broadcast.
//
//   ragdoll_bench [--benchmark_filter=...]
// prints, besides Google Benchmark's table, one plain line per character count:
//   characters=N controller_frame_us_per_char=X controller_step_us_per_char=Y physics_step_ms=Z
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Debug.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/sceneio/ProjectSettings.h"
#include "platform/sceneio/SceneLoader.h"
#include "platform/tasks/InvokeScheduler.h"
#include "platform/tasks/TaskScheduler.h"
#include "ragdoll/WobController.h"

namespace tumble {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The lab scene with `characters` ragdolls in all: its player and its character without
// input, and more of the latter on a grid 3 m apart.
struct Lab {
  explicit Lab(int characters) : loader(TUMBLE_SOURCE_DIR "/assets") {
    Debug::SetEcho(false);
    Time::Reset();
    Random::InitState(12345u);
    AudioDevice::Use(nullptr);
    RegisterAllTypes();
    ProjectSettings::LoadFile(TUMBLE_SOURCE_DIR "/assets/project.json");
    Input::Reset();
    Input::LoadMap(TUMBLE_SOURCE_DIR "/assets/input.json");
    runner = std::make_unique<SceneRunner>(loader.Load("ragdoll_lab"));
    const int extra = characters - 2;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(extra, 1)))));
    for (int i = 0; i < extra; ++i) {
      GameObject& npc = loader.Instantiate(scene(), "ragdoll_npc");
      npc.name = "Extra" + std::to_string(i);
      const float x = -6.0f - 3.0f * static_cast<float>(i % side);
      const float z = 6.0f + 3.0f * static_cast<float>(i / side);
      npc.transform().SetPosition({x, 0.0f, z});
    }
    controllers = scene().FindObjectsByType<WobController>();
  }

  Scene& scene() { return runner->scene(); }

  // The engine's frame (SceneRunner::Frame) with the controllers taken out of the
  // broadcasts and called here, each timed; the physics simulation is timed too.
  void Frame(float dt) {
    Time::frameCount += 1;
    Time::unscaledDeltaTime = dt;
    Time::deltaTime = dt;
    Time::time += dt;
    Scene& s = scene();
    s.RunStarts();
    const double h = Time::fixedDeltaTime;
    accumulator += dt;
    while (accumulator + 1e-9 >= h) {
      accumulator -= h;
      Time::inFixedStep = true;
      Time::deltaTime = Time::fixedDeltaTime;
      Time::fixedStepCount += 1;
      Time::fixedTime += Time::fixedDeltaTime;
      auto t0 = Clock::now();
      for (WobController* c : controllers) Scene::Guard(*c, "FixedUpdate", [c] { c->FixedUpdate(); });
      stepSeconds += Seconds(t0);
      s.RunFixedUpdate();
      s.tasks().RunFixedStep();
      t0 = Clock::now();
      s.RunSimulate(Time::fixedDeltaTime);
      physicsSeconds += Seconds(t0);
      Time::inFixedStep = false;
      Time::deltaTime = Time::unscaledDeltaTime;
      ++steps;
    }
    const auto t0 = Clock::now();
    for (WobController* c : controllers) Scene::Guard(*c, "Update", [c] { c->Update(); });
    frameSeconds += Seconds(t0);
    s.RunUpdate();
    s.invokes().Run();
    s.tasks().RunFrame();
    s.RunLateFrame(dt);
    s.FlushDestroys();
    ++frames;
  }

  void TakeOverControllers() {
    for (WobController* c : controllers) c->SetEnabled(false);
    frameSeconds = stepSeconds = physicsSeconds = 0.0;
    frames = steps = 0;
  }

  SceneLoader loader;
  std::unique_ptr<SceneRunner> runner;
  std::vector<WobController*> controllers;
  double accumulator = 0.0;
  double frameSeconds = 0.0, stepSeconds = 0.0, physicsSeconds = 0.0;
  long frames = 0, steps = 0;
};

void BM_RagdollLab(benchmark::State& state) {
  const int characters = static_cast<int>(state.range(0));
  Lab lab(characters);
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 60; ++i) {  // settle from the authored pose the normal way
    Input::Update(dt);
    lab.runner->Frame(dt);
  }
  lab.TakeOverControllers();
  for (auto _ : state) {
    Input::Update(dt);
    lab.Frame(dt);
  }
  const double n = static_cast<double>(lab.controllers.size());
  const double frameUs = lab.frameSeconds * 1e6 / static_cast<double>(lab.frames) / n;
  const double stepUs = lab.stepSeconds * 1e6 / static_cast<double>(lab.steps) / n;
  const double physicsMs = lab.physicsSeconds * 1e3 / static_cast<double>(lab.steps);
  state.counters["characters"] = n;
  state.counters["controller_frame_us_per_char"] = frameUs;
  state.counters["controller_step_us_per_char"] = stepUs;
  state.counters["physics_step_ms"] = physicsMs;
  std::printf("characters=%d controller_frame_us_per_char=%.2f controller_step_us_per_char=%.2f physics_step_ms=%.3f\n",
              static_cast<int>(n), frameUs, stepUs, physicsMs);
}

// Ten simulated seconds per character count.
BENCHMARK(BM_RagdollLab)->Arg(2)->Arg(8)->Arg(16)->Arg(32)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tumble

BENCHMARK_MAIN();
