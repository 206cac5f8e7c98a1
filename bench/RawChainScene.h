#pragma once

#include <memory>
#include <vector>

#include "tests/platform/physics/RawHumanoid.h"
#include "tests/platform/physics/RawWorld.h"

namespace tumble::bench {

// `humanoids` standing 13-part ragdolls (tests/platform/physics/RawHumanoid) on one box ground
// in a raw, single-threaded Bullet world with the engine's settings, set out in a square grid.
class RawChainScene {
 public:
  static constexpr float kSpacing = 1.2f;  // metres between ragdolls: arms never meet a neighbour

  explicit RawChainScene(int humanoids);
  RawChainScene(const RawChainScene&) = delete;
  RawChainScene& operator=(const RawChainScene&) = delete;

  // One Bullet step of 0.02 s.
  void Step() { world_.Step(); }
  // Ragdolls still upright and at their standing height.
  int Standing() const;

 private:
  test::RawWorld world_;
  std::vector<std::unique_ptr<test::RawHumanoid>> ragdolls_;  // go before the world
};

}  // namespace tumble::bench
