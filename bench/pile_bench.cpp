// Cost of one physics step for heaps of ragdolls lying on each other: 160 thirteen-part
// ragdolls (tests/platform/physics/RawHumanoid, limp drives) dropped lying down in sixteen
// heaps of ten onto one box floor, in the engine's own world and solver (DynamicsWorld,
// ImpulseSolver) with the engine's settings. Bodies never sleep in the engine, so the whole
// pile is stepped every step.
//
// The pile settles for kSettleSteps first (the heaps land and slump), then is stepped on
// each thread count in turn, in blocks of ten, until each has kMeasuredSteps timed steps, so
// a change in the machine's load weighs on all alike. Each figure is the median step.
// Prints one line per thread count:
//   ragdolls=N bodies=B threads=T ms_per_step=X us_per_body_step=Y
// Build and run in release: cmake --build --preset release --target pile_bench; pin it to
// cores (taskset -c 0-3 build/release/bench/pile_bench --threads 1,2,4).
// Options: --threads LIST (default 1), --ragdolls N (default 160, in heaps of ten),
// --capsule-box exact|bullet (default exact): the narrow phase for capsule-box pairs, the
// engine's exact contacts (CapsuleBoxCollisionAlgorithm) or Bullet's GJK and EPA; --stages
// (then the step's stages on each thread count, over kMeasuredSteps more steps).
// After the timed steps it prints "# state HEX", a hash of the bits of every body's transform
// and velocities: two builds whose physics agree bit for bit print the same line.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/StageProfile.h"
#include "bench/StateHash.h"
#include "platform/core/WorkerPool.h"
#include "platform/physics/CollisionDispatcher.h"
#include "tests/platform/physics/RawHumanoid.h"
#include "tests/platform/physics/RawWorld.h"

namespace tumble::bench {
namespace {

constexpr int kPerHeap = 10;
constexpr btScalar kHeapSpacing = 4;    // metres between heaps on the floor
constexpr btScalar kLayerHeight = 0.6f;  // between ragdolls of a heap as they are dropped
constexpr int kSettleSteps = 400;        // 8 s: the top of a heap falls 6 m, then the heaps slump
constexpr int kMeasuredSteps = 200;
constexpr int kBlockSteps = 10;

class Pile {
 public:
  Pile(int ragdolls, bool exactCapsuleBox) {
    if (!exactCapsuleBox) static_cast<CollisionDispatcher*>(world_.world().getDispatcher())->UseBulletCapsuleBox();
    const int heaps = (ragdolls + kPerHeap - 1) / kPerHeap;
    int columns = 1;
    while (columns * columns < heaps) ++columns;
    const btScalar extent = btScalar(columns) * kHeapSpacing;
    world_.AddGround(extent / 2 + 10);
    for (int i = 0; i < ragdolls; ++i) {
      const int heap = i / kPerHeap;
      const int layer = i % kPerHeap;
      const btScalar x = btScalar(heap % columns) * kHeapSpacing - extent / 2;
      const btScalar z = btScalar(heap / columns) * kHeapSpacing - extent / 2;
      auto r = std::make_unique<test::RawHumanoid>(world_.world(), 0, 0);
      // Lying face down, each turned a little more about the vertical than the one below, its
      // middle over the heap's centre.
      btTransform drop = btTransform::getIdentity();
      drop.setRotation(btQuaternion(btVector3(0, 1, 0), btScalar(0.9) * btScalar(layer)) *
                       btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI));
      drop.setOrigin(btVector3(x, btScalar(0.3) + kLayerHeight * btScalar(layer), z));
      btTransform centre = btTransform::getIdentity();
      centre.setOrigin(btVector3(0, btScalar(-0.95), 0));
      r->Teleport(drop * centre);
      r->SetLimpDrives();
      ragdolls_.push_back(std::move(r));
    }
  }
  ~Pile() { ragdolls_.clear(); }

  void Step() { world_.Step(); }
  void SetThreads(int threads) { world_.world().SetThreads(threads); }
  int bodies() const { return static_cast<int>(ragdolls_.size()) * test::kPartCount; }
  bool AllFinite() const {
    return std::all_of(ragdolls_.begin(), ragdolls_.end(), [](const auto& r) { return r->AllFinite(); });
  }
  std::uint64_t StateHash() { return bench::StateHash(world_.world()); }
  // The highest root: the heaps have slumped when it is low.
  btScalar HighestRoot() const {
    btScalar y = 0;
    for (const auto& r : ragdolls_) y = std::max(y, r->RootHeight());
    return y;
  }

 private:
  test::RawWorld world_;
  std::vector<std::unique_ptr<test::RawHumanoid>> ragdolls_;  // go before the world
};

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

std::vector<int> ParseList(const char* text) {
  std::vector<int> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (!part.empty()) out.push_back(std::max(1, std::atoi(part.c_str())));
  }
  return out;
}


}  // namespace
}  // namespace tumble::bench

int main(int argc, char** argv) {
  using namespace tumble::bench;
  std::vector<int> threads = {1};
  int ragdolls = 160;
  bool exactCapsuleBox = true;
  bool stages = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stages") == 0) {
      stages = true;
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = ParseList(argv[++i]);
    } else if (std::strcmp(argv[i], "--ragdolls") == 0 && i + 1 < argc) {
      ragdolls = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--capsule-box") == 0 && i + 1 < argc) {
      exactCapsuleBox = std::strcmp(argv[++i], "bullet") != 0;
    }
  }
  if (threads.empty()) threads = {1};
  std::printf("# %d ragdolls lying in heaps of %d, limp, measured after %d settling steps; cores available: %d; "
              "capsule-box contacts: %s\n",
              ragdolls, kPerHeap, kSettleSteps, tumble::WorkerPool::CoresAvailable(), exactCapsuleBox ? "exact" : "bullet");
  Pile pile(ragdolls, exactCapsuleBox);
  pile.SetThreads(threads.front());
  for (int i = 0; i < kSettleSteps; ++i) pile.Step();
  std::printf("# highest root after settling: %.2f m\n", static_cast<double>(pile.HighestRoot()));

  std::vector<std::vector<double>> ms(threads.size());
  for (int block = 0; block < kMeasuredSteps / kBlockSteps; ++block) {
    for (size_t t = 0; t < threads.size(); ++t) {
      pile.SetThreads(threads[t]);
      pile.Step();  // the pool's threads start with their first job
      for (int i = 0; i < kBlockSteps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pile.Step();
        ms[t].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
    }
  }
  if (!pile.AllFinite()) std::fprintf(stderr, "  a body left the finite numbers\n");
  std::printf("# state %016llx\n", static_cast<unsigned long long>(pile.StateHash()));
  for (size_t t = 0; t < threads.size(); ++t) {
    const double median = Median(ms[t]);
    std::printf("ragdolls=%d bodies=%d threads=%d ms_per_step=%.4f us_per_body_step=%.4f\n", ragdolls, pile.bodies(),
                threads[t], median, median * 1000.0 / pile.bodies());
  }
  if (stages) {
    for (int t : threads) {
      pile.SetThreads(t);
      pile.Step();
      PrintStageProfile("threads=" + std::to_string(t), kMeasuredSteps, [&pile] { pile.Step(); });
    }
  }
  return 0;
}
