// Cost of one physics step for 1 to 200 standing 13-part ragdolls on one ground, the same
// ragdolls and settings three ways:
//   engine — scene data, components and PhysicsWorld, on the engine's own stepping and solver;
//   stock  — the same scene with PhysicsWorld switched to Bullet's own stepSimulation and
//            sequential impulse solver (PhysicsStepping::BulletStock): the gain of the own
//            stepping is engine against stock;
//   raw    — the engine's own world and solver (DynamicsWorld, ImpulseSolver) driven directly,
//            without the component layer (RawChainScene): the layer's cost is engine against raw.
// The three scenes are built side by side and, after 100 settling steps, stepped in turn in
// blocks of ten until each has 300 timed steps, so a change in the machine's load weighs on
// all alike. Each figure is the median over those steps, and the median of three such rounds.
// The engine and raw scenes step on the given numbers of threads (--threads 1,2,4), each count
// in turn within every block, so the gain from more threads is measured in the same seconds
// too; stock is Bullet's and always steps on one.
// Prints what the columns are, then one line per count and thread count:
//   chains=N threads=T engine_ms_per_step=X raw_ms_per_step=Y stock_ms_per_step=Z
// (four decimals: a lone ragdoll steps in 0.025 ms)
// Build and run in release: cmake --preset release && cmake --build build/release --target physics_bench
// (counts given as arguments replace 1 10 50 100 200; --threads LIST, default 1; --stages
// prints the engine scene's and the raw scene's step stages for each count and thread count;
// pin it to cores with taskset)
//
// physics_bench N --profile STEPS steps only the engine scene of N ragdolls: the settling steps,
// then STEPS steps each through ProfiledStep (for valgrind --tool=callgrind
// --toggle-collect='*ProfiledStep*'), and prints
//   chains=N steps=S state=HEX
// where HEX hashes the bits of every body's transform and velocities after the steps: two
// builds whose physics agree bit for bit print the same line.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <nlohmann/json.hpp>

#include "bench/RawChainScene.h"
#include "bench/StageProfile.h"
#include "bench/StateHash.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/core/WorkerPool.h"
#include "platform/physics/PhysicsStepping.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"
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
constexpr int kBlockSteps = 10;
constexpr int kRounds = 3;

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The same ragdolls as scene data, loaded and stepped by the engine.
class EngineChainScene {
 public:
  EngineChainScene(int humanoids, PhysicsStepping stepping, int threads) : runner_(Load(humanoids)) {
    // Nothing is built before the first step, so the world steps this way from the start.
    runner_.scene().System<PhysicsWorld>().SetStepping(stepping);
    runner_.scene().System<PhysicsWorld>().SetThreads(threads);
    ragdolls_.reserve(humanoids);
    for (int i = 0; i < humanoids; ++i) ragdolls_.emplace_back(runner_.scene(), Name(i));
  }

  // Whole fixed steps, the game's handlers included.
  void Settle(int steps) {
    for (int i = 0; i < steps; ++i) runner_.FixedStep();
  }
  // The physics system's own step: what the engine adds to Bullet, without the game's handlers.
  void Step() { runner_.scene().RunSimulate(Time::fixedDeltaTime); }

  std::uint64_t StateHash() { return bench::StateHash(runner_.scene().System<PhysicsWorld>().bulletWorld()); }

  int Standing() const {
    int standing = 0;
    for (const auto& r : ragdolls_) {
      standing += bench::IsStanding(r.RootTiltDegrees(), r.RootHeight() - r.StandingRootHeight());
    }
    return standing;
  }

 private:
  static std::string Name(int i) { return "Player" + std::to_string(i); }

  static std::unique_ptr<Scene> Load(int humanoids) {
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(humanoids))));
    const float extent = columns * RawChainScene::kSpacing;
    nlohmann::json objects = nlohmann::json::array({test::EngineHumanoid::GroundObject(extent / 2 + 5)});
    for (int i = 0; i < humanoids; ++i) {
      const float x = (i % columns) * RawChainScene::kSpacing - extent / 2;
      const float z = (i / columns) * RawChainScene::kSpacing - extent / 2;
      objects.push_back(test::EngineHumanoid::SceneObject(Name(i), x, z));
    }
    const std::string text = nlohmann::json{{"objects", objects}}.dump();
    return SceneLoader(TUMBLE_SOURCE_DIR "/assets").LoadText(text, "chains.json");
  }

  SceneRunner runner_;
  std::vector<test::EngineHumanoid> ragdolls_;
};

// One round's medians; engine and raw for each thread count, in the order asked.
struct Round {
  std::vector<double> engineMs;
  std::vector<double> rawMs;
  double stockMs = 0;
  long allocations = 0;  // during the engine's measured steps
  // Ragdolls standing at the end; of engine and raw, the fewest of any thread count.
  int engineStanding = std::numeric_limits<int>::max();
  int stockStanding = 0;
  int rawStanding = std::numeric_limits<int>::max();
};

template <class Fn>
double Milliseconds(Fn step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Every block steps the engine and raw scenes of each thread count in turn, then stock, so
// the gains from more threads are measured in the same seconds as the columns are: on a
// shared machine the speed moves by half within a minute. Each thread count has scenes of its
// own, kept warm, rather than one scene switched between pools.
Round MeasureRound(int humanoids, const std::vector<int>& threads) {
  std::vector<std::unique_ptr<EngineChainScene>> engines;
  std::vector<std::unique_ptr<RawChainScene>> raws;
  for (int t : threads) {
    engines.push_back(std::make_unique<EngineChainScene>(humanoids, PhysicsStepping::Own, t));
    raws.push_back(std::make_unique<RawChainScene>(humanoids));
    raws.back()->SetThreads(t);
    engines.back()->Settle(kSettleSteps);
    for (int i = 0; i < kSettleSteps; ++i) raws.back()->Step();
  }
  EngineChainScene stock(humanoids, PhysicsStepping::BulletStock, 1);
  stock.Settle(kSettleSteps);

  Round round;
  std::vector<std::vector<double>> engineMs(threads.size());
  std::vector<std::vector<double>> rawMs(threads.size());
  std::vector<double> stockMs;
  for (size_t t = 0; t < threads.size(); ++t) {
    engineMs[t].reserve(kMeasuredSteps);
    rawMs[t].reserve(kMeasuredSteps);
  }
  stockMs.reserve(kMeasuredSteps);
  for (int block = 0; block < kMeasuredSteps / kBlockSteps; ++block) {
    for (size_t t = 0; t < threads.size(); ++t) {
      EngineChainScene& engine = *engines[t];
      RawChainScene& raw = *raws[t];
      const long allocationsBefore = gAllocations.load();
      for (int i = 0; i < kBlockSteps; ++i) engineMs[t].push_back(Milliseconds([&] { engine.Step(); }));
      round.allocations += gAllocations.load() - allocationsBefore;
      for (int i = 0; i < kBlockSteps; ++i) rawMs[t].push_back(Milliseconds([&] { raw.Step(); }));
    }
    for (int i = 0; i < kBlockSteps; ++i) stockMs.push_back(Milliseconds([&] { stock.Step(); }));
  }
  for (size_t t = 0; t < threads.size(); ++t) {
    round.engineMs.push_back(Median(engineMs[t]));
    round.rawMs.push_back(Median(rawMs[t]));
  }
  round.stockMs = Median(stockMs);
  for (size_t t = 0; t < threads.size(); ++t) {
    round.engineStanding = std::min(round.engineStanding, engines[t]->Standing());
    round.rawStanding = std::min(round.rawStanding, raws[t]->Standing());
  }
  round.stockStanding = stock.Standing();
  return round;
}

// Not inlined, so a profiler can collect exactly the measured steps.
[[gnu::noinline]] void ProfiledStep(EngineChainScene& scene) { scene.Step(); }

void Profile(int humanoids, int threads, int steps) {
  EngineChainScene engine(humanoids, PhysicsStepping::Own, threads);
  engine.Settle(kSettleSteps);
  for (int i = 0; i < steps; ++i) ProfiledStep(engine);
  std::printf("chains=%d steps=%d state=%016llx\n", humanoids, steps,
              static_cast<unsigned long long>(engine.StateHash()));
}

}  // namespace
}  // namespace tumble::bench

static std::vector<int> ParseList(const std::string& text) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) out.push_back(std::max(1, std::atoi(text.substr(start, comma - start).c_str())));
    start = comma + 1;
  }
  return out;
}

// Counts on the command line replace the default list (for profiling one size).
int main(int argc, char** argv) {
  using namespace tumble;
  std::vector<int> counts;
  std::vector<int> threads = {1};
  int profileSteps = 0;
  bool stages = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--stages") {
      stages = true;
    } else if (std::string(argv[i]) == "--threads" && i + 1 < argc) {
      threads = ParseList(argv[++i]);
    } else if (std::string(argv[i]) == "--profile" && i + 1 < argc) {
      profileSteps = std::max(1, std::atoi(argv[++i]));
    } else {
      counts.push_back(std::max(1, std::atoi(argv[i])));
    }
  }
  if (counts.empty()) counts = {1, 10, 50, 100, 200};
  if (threads.empty()) threads = {1};
  std::printf("# cores available: %d\n", tumble::WorkerPool::CoresAvailable());
  Time::Reset();
  ProjectSettings::Current() = ProjectSettings{};
  Time::fixedDeltaTime = ProjectSettings::Current().fixedDeltaTime;
  LayerMask::ResetToDefaults();
  RegisterPhysicsTypes();
  if (profileSteps > 0) {
    for (int chains : counts) bench::Profile(chains, threads.front(), profileSteps);
    return 0;
  }
  std::printf("# engine: scene, components and PhysicsWorld on the engine's own stepping and solver\n");
  std::printf("# stock: the same scene on Bullet's stepSimulation and sequential impulse solver, one thread\n");
  std::printf("# raw: the engine's own world and solver without the component layer\n");
  for (int chains : counts) {
    std::vector<bench::Round> rounds;
    for (int r = 0; r < bench::kRounds; ++r) {
      rounds.push_back(bench::MeasureRound(chains, threads));
      const bench::Round& round = rounds.back();
      if (round.allocations != 0) {
        std::fprintf(stderr, "  %ld heap allocations in %zu engine steps\n", round.allocations,
                     static_cast<size_t>(bench::kMeasuredSteps) * threads.size());
      }
      if (round.engineStanding != chains || round.stockStanding != chains || round.rawStanding != chains) {
        std::fprintf(stderr, "  standing after round %d: engine %d, stock %d, raw %d of %d\n", r, round.engineStanding,
                     round.stockStanding, round.rawStanding, chains);
      }
    }
    for (size_t t = 0; t < threads.size(); ++t) {
      std::vector<double> engineMs;
      std::vector<double> stockMs;
      std::vector<double> rawMs;
      for (const bench::Round& round : rounds) {
        engineMs.push_back(round.engineMs[t]);
        rawMs.push_back(round.rawMs[t]);
        stockMs.push_back(round.stockMs);
      }
      std::printf("chains=%d threads=%d engine_ms_per_step=%.4f raw_ms_per_step=%.4f stock_ms_per_step=%.4f\n", chains,
                  threads[t], bench::Median(engineMs), bench::Median(rawMs), bench::Median(stockMs));
    }
    std::fflush(stdout);
    if (stages) {
      for (int t : threads) {
        bench::EngineChainScene engine(chains, PhysicsStepping::Own, t);
        engine.Settle(bench::kSettleSteps);
        bench::PrintStageProfile("engine, chains=" + std::to_string(chains) + " threads=" + std::to_string(t),
                                 bench::kMeasuredSteps, [&engine] { engine.Step(); });
        bench::RawChainScene raw(chains);
        raw.SetThreads(t);
        for (int i = 0; i < bench::kSettleSteps; ++i) raw.Step();
        bench::PrintStageProfile("raw, chains=" + std::to_string(chains) + " threads=" + std::to_string(t),
                                 bench::kMeasuredSteps, [&raw] { raw.Step(); });
      }
    }
  }
  return 0;
}
