#pragma once

#include <string>
#include <vector>

#include "platform/core/Vector3.h"

namespace tumble {

// The one project settings file: fixed step, gravity, solver iterations, the threads of the
// physics step, the layer table and which layers never collide.
struct ProjectSettings {
  float fixedDeltaTime = 0.02f;
  Vector3 gravity{0.0f, -9.81f, 0.0f};
  int solverIterations = 10;
  // 0: the cores available, at most a few (WorkerPool::DefaultThreads); 1 starts no thread.
  int physicsThreads = 0;
  static constexpr int kMaxPhysicsThreads = 64;

  static ProjectSettings& Current();
  // Reads the file and applies it to the clocks and the layer table; throws SceneLoadError.
  static void LoadFile(const std::string& path);
};

}  // namespace tumble
