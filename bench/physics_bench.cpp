// Cost of one physics step for 1 to 200 standing 13-part ragdolls on one ground: through the
// engine (scene data, components, PhysicsWorld) and on raw Bullet (RawChainScene), the same
// ragdolls and settings. Each figure is the median over 300 steps after 100 settling steps,
// and the median of three such rounds. Prints one line per count:
//   chains=N engine_ms_per_step=X raw_ms_per_step=Y
// Build and run in release: cmake --preset release && cmake --build build/release --target physics_bench
// (counts given as arguments replace 1 10 50 100 200)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/RawChainScene.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/sceneio/ProjectSettings.h"
#include "platform/sceneio/SceneLoader.h"
#include "tests/platform/physics/EngineHumanoid.h"

// Counts heap allocations, to show that a physics step in steady state makes none.
namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// GCC 12 takes free() of what a replaced operator new returned for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tumble::bench {
namespace {

constexpr int kSettleSteps = 100;
constexpr int kMeasuredSteps = 300;
constexpr float kSpacing = 1.2f;  // as RawChainScene places them

constexpr int kRounds = 3;

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

struct EngineResult {
  double medianMsPerStep = 0;
  int standing = 0;
  long allocations = 0;  // during the measured steps
};

EngineResult MeasureEngineChainScene(int humanoids) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(humanoids))));
  const float extent = columns * kSpacing;
  nlohmann::json objects = nlohmann::json::array({test::EngineHumanoid::GroundObject(extent / 2 + 5)});
  for (int i = 0; i < humanoids; ++i) {
    const float x = (i % columns) * kSpacing - extent / 2;
    const float z = (i / columns) * kSpacing - extent / 2;
    objects.push_back(test::EngineHumanoid::SceneObject("Player" + std::to_string(i), x, z));
  }
  const std::string text = nlohmann::json{{"objects", objects}}.dump();
  SceneRunner runner(SceneLoader(TUMBLE_SOURCE_DIR "/assets").LoadText(text, "chains.json"));
  Scene& scene = runner.scene();
  std::vector<test::EngineHumanoid> ragdolls;
  ragdolls.reserve(humanoids);
  for (int i = 0; i < humanoids; ++i) ragdolls.emplace_back(scene, "Player" + std::to_string(i));

  const float h = Time::fixedDeltaTime;
  for (int i = 0; i < kSettleSteps; ++i) runner.FixedStep();
  // The physics system's own step: what the engine adds to Bullet, without the game's handlers.
  std::vector<double> ms(kMeasuredSteps);
  const long allocationsBefore = gAllocations.load();
  for (double& m : ms) {
    const auto start = std::chrono::steady_clock::now();
    scene.RunSimulate(h);
    m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const long allocations = gAllocations.load() - allocationsBefore;
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());

  EngineResult result;
  result.medianMsPerStep = ms[ms.size() / 2];
  result.allocations = allocations;
  for (const auto& r : ragdolls) {
    if (r.RootTiltDegrees() < 5 && std::fabs(r.RootHeight() - r.StandingRootHeight()) < 0.05f) ++result.standing;
  }
  return result;
}

}  // namespace
}  // namespace tumble::bench

// Counts on the command line replace the default list (for profiling one size).
int main(int argc, char** argv) {
  using namespace tumble;
  std::vector<int> counts = {1, 10, 50, 100, 200};
  if (argc > 1) {
    counts.clear();
    for (int i = 1; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
  }
  Time::Reset();
  ProjectSettings::Current() = ProjectSettings{};
  Time::fixedDeltaTime = ProjectSettings::Current().fixedDeltaTime;
  LayerMask::ResetToDefaults();
  RegisterPhysicsTypes();
  for (int chains : counts) {
    // Alternating rounds, so a machine whose load changes meanwhile weighs on both alike.
    std::vector<double> engineMs;
    std::vector<double> rawMs;
    for (int round = 0; round < bench::kRounds; ++round) {
      const bench::EngineResult engine = bench::MeasureEngineChainScene(chains);
      const bench::RawChainSceneResult raw =
          bench::MeasureRawChainScene(chains, bench::kSettleSteps, bench::kMeasuredSteps);
      engineMs.push_back(engine.medianMsPerStep);
      rawMs.push_back(raw.medianMsPerStep);
      if (engine.allocations != 0) {
        std::fprintf(stderr, "  %ld heap allocations in %d engine steps\n", engine.allocations, bench::kMeasuredSteps);
      }
      if (engine.standing != chains || raw.standing != chains) {
        std::fprintf(stderr, "  standing after round %d: engine %d, raw %d of %d\n", round, engine.standing,
                     raw.standing, chains);
      }
    }
    std::printf("chains=%d engine_ms_per_step=%.3f raw_ms_per_step=%.3f\n", chains, bench::Median(engineMs),
                bench::Median(rawMs));
    std::fflush(stdout);
  }
  return 0;
}
