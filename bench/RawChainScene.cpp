#include "bench/RawChainScene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "tests/platform/physics/RawHumanoid.h"
#include "tests/platform/physics/RawWorld.h"

namespace tumble::bench {

namespace {

constexpr btScalar kSpacing = 1.2f;  // metres between ragdolls: arms never meet a neighbour

}  // namespace

RawChainSceneResult MeasureRawChainScene(int humanoids, int settleSteps, int measuredSteps) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(humanoids))));
  const btScalar extent = columns * kSpacing;
  test::RawWorld world;
  world.AddGround(extent / 2 + 5);
  std::vector<std::unique_ptr<test::RawHumanoid>> ragdolls;
  ragdolls.reserve(humanoids);
  for (int i = 0; i < humanoids; ++i) {
    const btScalar x = (i % columns) * kSpacing - extent / 2;
    const btScalar z = (i / columns) * kSpacing - extent / 2;
    ragdolls.push_back(std::make_unique<test::RawHumanoid>(world.world(), x, z));
  }

  world.Step(settleSteps);
  std::vector<double> ms(measuredSteps);
  for (double& m : ms) {
    const auto start = std::chrono::steady_clock::now();
    world.Step();
    m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());

  RawChainSceneResult result;
  result.medianMsPerStep = ms[ms.size() / 2];
  for (const auto& r : ragdolls) {
    const btScalar h = r->RootHeight() - r->StandingRootHeight();
    if (r->RootTiltDegrees() < 5 && std::fabs(h) < 0.05f) ++result.standing;
  }
  ragdolls.clear();  // before the world
  return result;
}

}  // namespace tumble::bench
