#pragma once

#include <memory>
#include <vector>

#include "tests/platform/physics/RawHumanoid.h"
#include "tests/platform/physics/RawWorld.h"

namespace tumble::bench {

// A ragdoll counts as standing when its root is within 5 degrees of upright and 5 cm of its
// standing height (both scenes of the physics bench judge theirs by this).
inline bool IsStanding(float rootTiltDegrees, float rootHeightOffset) {
  return rootTiltDegrees < 5 && rootHeightOffset < 0.05f && rootHeightOffset > -0.05f;
}

// `humanoids` standing 13-part ragdolls (tests/platform/physics/RawHumanoid) on one box ground,
// set out in a square grid, in the engine's own world and solver (DynamicsWorld, ImpulseSolver)
// with the engine's settings, driven directly: no scene, components or PhysicsWorld.
class RawChainScene {
 public:
  static constexpr float kSpacing = 1.2f;  // metres between ragdolls: arms never meet a neighbour

  explicit RawChainScene(int humanoids);
  RawChainScene(const RawChainScene&) = delete;
  RawChainScene& operator=(const RawChainScene&) = delete;

  // One Bullet step of 0.02 s.
  void Step() { world_.Step(); }
  // The threads a step runs on (DynamicsWorld::SetThreads).
  void SetThreads(int threads) { world_.world().SetThreads(threads); }
  // Ragdolls still upright and at their standing height.
  int Standing() const;

 private:
  test::RawWorld world_;
  std::vector<std::unique_ptr<test::RawHumanoid>> ragdolls_;  // go before the world
};

}  // namespace tumble::bench
