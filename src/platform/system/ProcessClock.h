#pragma once

namespace tumble {

// How long this process has been running, counted from when the system started it (before
// any library was loaded), to the system's 10 ms granularity.
class ProcessClock {
 public:
  static double SecondsSinceStart();
};

}  // namespace tumble
