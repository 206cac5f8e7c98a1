#pragma once

#include <string_view>

#include "platform/core/StageTimes.h"

namespace tumble {

// The running game's stage times (StageTimes), written by ProfileScope from any facility
// by stage name. Off until switched on (--profile, the open inspector): then a scope costs
// the test of one flag and nothing is kept. Main thread only: a stage spread over worker
// threads is timed around the whole of it, or its parts are measured there and handed over
// with Record once the workers are done.
class Profiler {
 public:
  static bool enabled() { return enabled_; }
  static void SetEnabled(bool on);

  // Closes the open frame (its length is the time since it began) and begins the next.
  // The loop calls it once per frame, at the same point each time, and EndFrame after the
  // last.
  static void BeginFrame();
  static void EndFrame();
  // A time measured elsewhere, as a stage inside the one open now.
  static void Record(std::string_view stage, double seconds);

  static StageTimes& times();
  // Seconds on a steady clock.
  static double Now();

 private:
  friend class ProfileScope;

  static inline bool enabled_ = false;
  static inline int depth_ = 0;
  static inline double frameStart_ = -1.0;
};

}  // namespace tumble
