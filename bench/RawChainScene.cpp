/*
 * Sets ragdolls out on a grid in one physics world and counts those still standing.
 */
#include "bench/RawChainScene.h"

#include <cmath>

namespace tumble::bench {

RawChainScene::RawChainScene(int humanoids) {
  // Rounded up so the square holds them all: 10 ragdolls take 4 columns, extent 4.8 m.
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(humanoids))));
  const btScalar extent = columns * kSpacing;
  world_.AddGround(extent / 2 + 5);
  ragdolls_.reserve(humanoids);
  for (int i = 0; i < humanoids; ++i) {
    const btScalar x = (i % columns) * kSpacing - extent / 2;
    const btScalar z = (i / columns) * kSpacing - extent / 2;
    ragdolls_.push_back(std::make_unique<test::RawHumanoid>(world_.world(), x, z));
  }
}

int RawChainScene::Standing() const {
  int standing = 0;
  for (const auto& r : ragdolls_) {
    // The bool adds 1 for a ragdoll within both limits.
    standing += IsStanding(r->RootTiltDegrees(), r->RootHeight() - r->StandingRootHeight());
  }
  return standing;
}

}  // namespace tumble::bench
