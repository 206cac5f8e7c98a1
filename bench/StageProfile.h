#pragma once

#include <cstdio>
#include <string>

#include "platform/core/Profiler.h"

namespace tumble::bench {

// The physics step's stages (the ProfileScopes of DynamicsWorld::Step) over `steps` steps,
// each step one frame, printed as the inspector's table under `title`. Timing is on only
// here, so the measured steps pay nothing for it. Each table starts from no stages: a stage
// keeps the parent it was first seen under, and one bench may profile two kinds of step.
template <class StepFn>
void PrintStageProfile(const std::string& title, int steps, StepFn step) {
  Profiler::times() = StageTimes();
  Profiler::SetEnabled(true);
  for (int i = 0; i < steps; ++i) {
    Profiler::BeginFrame();
    step();
  }
  Profiler::EndFrame();
  std::printf("# stages, %s, %d steps:\n%s", title.c_str(), steps,
              StageTimes::Table(Profiler::times().Run()).c_str());
  Profiler::SetEnabled(false);
}

}  // namespace tumble::bench
