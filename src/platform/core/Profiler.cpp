/*
 * Feeds clock readings from frames and scopes into one shared StageTimes. depth_ counts the scopes
 * now open, and a negative frameStart_ means no frame is open, which makes a second EndFrame do
 * nothing.
 */
#include "platform/core/Profiler.h"

#include <chrono>

#include "platform/core/ProfileScope.h"

namespace tumble {

StageTimes& Profiler::times() {
  static StageTimes stageTimes;
  return stageTimes;
}

double Profiler::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Profiler::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  // A frame is only counted when timing ran through all of it.
  times().DiscardFrame();
  frameStart_ = -1.0;
}

void Profiler::BeginFrame() {
  if (!enabled_) return;
  EndFrame();
  // Whatever was timed outside a frame belongs to none.
  times().DiscardFrame();
  frameStart_ = Now();
}

void Profiler::EndFrame() {
  if (!enabled_ || frameStart_ < 0.0) return;
  times().EndFrame(Now() - frameStart_);
  frameStart_ = -1.0;
}

void Profiler::Record(std::string_view stage, double seconds) {
  if (!enabled_) return;
  StageTimes& t = times();
  const StageTimes::StageId id = t.Stage(stage);
  // One level below the open scope: with depth_ at 1 the stage goes in at 2, and depth_ itself
  // stays as it is.
  t.Begin(id, depth_ + 1);
  t.Add(id, seconds);
}

void ProfileScope::Start(std::string_view stage) {
  StageTimes& t = Profiler::times();
  stage_ = t.Stage(stage);
  t.Begin(stage_, ++Profiler::depth_);
  start_ = Profiler::Now();
}

// Runs even if timing was switched off since Start, which keeps depth_ balanced.
void ProfileScope::Stop() {
  Profiler::times().Add(stage_, Profiler::Now() - start_);
  --Profiler::depth_;
}

}  // namespace tumble
