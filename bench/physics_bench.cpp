// Cost of one physics step for 1 to 200 standing 13-part ragdolls on one ground: through the
// engine (scene data, components, PhysicsWorld) and on raw Bullet (RawChainScene), the same
// ragdolls and settings. Prints one line per count:
//   chains=N engine_ms_per_step=X raw_ms_per_step=Y
// Build and run in release: cmake --preset release && cmake --build build/release --target physics_bench
// (counts given as arguments replace 1 10 50 100 200)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

namespace tumble::bench {
namespace {

constexpr int kSettleSteps = 100;
constexpr int kMeasuredSteps = 300;
constexpr float kSpacing = 1.2f;  // as RawChainScene places them

struct EngineResult {
  double medianMsPerStep = 0;
  int standing = 0;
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
  for (double& m : ms) {
    const auto start = std::chrono::steady_clock::now();
    scene.RunSimulate(h);
    m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());

  EngineResult result;
  result.medianMsPerStep = ms[ms.size() / 2];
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
    const bench::EngineResult engine = bench::MeasureEngineChainScene(chains);
    const bench::RawChainSceneResult raw = bench::MeasureRawChainScene(chains, bench::kSettleSteps, bench::kMeasuredSteps);
    std::printf("chains=%d engine_ms_per_step=%.3f raw_ms_per_step=%.3f\n", chains, engine.medianMsPerStep,
                raw.medianMsPerStep);
    if (engine.standing != chains || raw.standing != chains) {
      std::fprintf(stderr, "  standing after the run: engine %d, raw %d of %d\n", engine.standing, raw.standing, chains);
    }
    std::fflush(stdout);
  }
  return 0;
}
