#pragma once

namespace tumble::bench {

struct RawChainSceneResult {
  double medianMsPerStep = 0;  // wall clock, one Bullet step of the whole scene
  int standing = 0;            // ragdolls still upright after the measured steps
};

// Builds `humanoids` standing 13-part ragdolls (tests/platform/physics/RawHumanoid) on one box
// ground in a raw, single-threaded Bullet world with the engine's settings, lets them settle
// for `settleSteps`, then times `measuredSteps` steps of 0.02 s and returns the median.
RawChainSceneResult MeasureRawChainScene(int humanoids, int settleSteps = 100, int measuredSteps = 300);

}  // namespace tumble::bench
