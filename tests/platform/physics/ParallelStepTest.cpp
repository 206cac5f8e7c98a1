// The physics step on several threads: the same world stepped on 1, 2 and 4 threads must give
// every body the same transform and velocities to the bit, while islands merge (ragdolls
// landing on each other) and split (one taken off a heap).

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/WorkerPool.h"

#include "PhysicsTest.h"
#include "RawHumanoid.h"
#include "RawWorld.h"

namespace tumble::test {
namespace {

constexpr int kHeaps = 4;
constexpr int kPerHeap = 3;
constexpr int kSettleSteps = 90;  // the heaps have fallen together
constexpr int kSteps = 150;

// Heaps of ragdolls dropped onto one ground, each a little turned so it falls onto the one
// below; every other ragdoll limp, so the heaps slump and tangle. A loose box beside each heap.
// Each ragdoll starts just clear of the head of the one below, so every body starts
// an island of its own and the heaps must fall together; from this height they end up in a
// few tangled islands whichever of Bullet's or the engine's capsule-box contacts is in use.
class Heaps {
 public:
  explicit Heaps(int threads) {
    world_.AddGround(30);
    world_.world().SetThreads(threads);
    for (int h = 0; h < kHeaps; ++h) {
      const btScalar x = btScalar(h) * 3 - 4.5f;
      for (int k = 0; k < kPerHeap; ++k) {
        auto r = std::make_unique<RawHumanoid>(world_.world(), x, 0);
        btTransform drop = btTransform::getIdentity();
        drop.setRotation(btQuaternion(btVector3(0, 1, 0), btScalar(0.7) * btScalar(k)) *
                         btQuaternion(btVector3(1, 0, 0), btScalar(0.3) * btScalar(k)));
        drop.setOrigin(btVector3(x, btScalar(2.05) * btScalar(k), btScalar(0.1) * btScalar(h)));
        btTransform toOrigin = btTransform::getIdentity();
        toOrigin.setOrigin(btVector3(-x, 0, 0));
        r->Teleport(drop * toOrigin);
        if ((h + k) % 2 == 1) r->SetLimpDrives();
        ragdolls_.push_back(std::move(r));
      }
      btTransform beside = btTransform::getIdentity();
      beside.setOrigin(btVector3(x + 1, btScalar(0.6) + btScalar(h), 1));
      boxes_.push_back(world_.AddBody(std::make_unique<btBoxShape>(btVector3(0.2f, 0.2f, 0.2f)), 2, beside));
    }
  }
  ~Heaps() { ragdolls_.clear(); }

  RawWorld& world() { return world_; }

  // The top ragdoll of every heap moved well away: its island splits off.
  void LiftTops() {
    for (int h = 0; h < kHeaps; ++h) {
      btTransform away = btTransform::getIdentity();
      away.setOrigin(btVector3(0, 0, 12));
      ragdolls_[static_cast<size_t>(h * kPerHeap + kPerHeap - 1)]->Teleport(away);
    }
  }

  // Every moving body's transform and velocities, as raw bits, then the dispatcher's list of
  // manifolds (what contact events are read from): each one's bodies and points.
  std::vector<btScalar> State() {
    std::vector<btScalar> out;
    const auto add = [&out](const btRigidBody& b) {
      const btTransform& t = b.getWorldTransform();
      for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) out.push_back(t.getBasis()[k][c]);
        out.push_back(t.getOrigin()[k]);
        out.push_back(b.getLinearVelocity()[k]);
        out.push_back(b.getAngularVelocity()[k]);
      }
    };
    for (const auto& r : ragdolls_) {
      for (int p = 0; p < kPartCount; ++p) add(r->body(static_cast<Part>(p)));
    }
    for (const btRigidBody* b : boxes_) add(*b);
    btDispatcher& dispatcher = *world_.world().getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
      out.push_back(btScalar(m.getBody0()->getWorldArrayIndex()));
      out.push_back(btScalar(m.getBody1()->getWorldArrayIndex()));
      for (int k = 0; k < m.getNumContacts(); ++k) out.push_back(m.getContactPoint(k).m_appliedImpulse);
    }
    return out;
  }

 private:
  RawWorld world_;
  std::vector<std::unique_ptr<RawHumanoid>> ragdolls_;  // go before the world
  std::vector<btRigidBody*> boxes_;
};

struct Steps {
  std::vector<std::vector<btScalar>> states;  // after every step
  std::vector<int> islands;                   // of every step
};

Steps StepHeaps(int threads) {
  Heaps heaps(threads);
  Steps run;
  for (int step = 0; step < kSteps; ++step) {
    if (step == kSettleSteps) heaps.LiftTops();
    heaps.world().Step();
    run.states.push_back(heaps.State());
    run.islands.push_back(heaps.world().world().islandCount());
  }
  return run;
}

TEST(ParallelStepTest, HeapsStepIdenticallyOnOneTwoAndFourThreads) {
  const Steps one = StepHeaps(1);
  // The islands did merge and split: a heap is one island, a lifted ragdoll its own again.
  const auto fewest = std::min_element(one.islands.begin(), one.islands.begin() + kSettleSteps);
  EXPECT_LT(*fewest, one.islands.front()) << "the heaps fell together";
  EXPECT_LT(*fewest, kHeaps * 2);
  EXPECT_GE(one.islands[kSettleSteps], one.islands[kSettleSteps - 1] + kHeaps) << "the lifted ragdolls split off";

  for (int threads : {2, 4}) {
    const Steps many = StepHeaps(threads);
    ASSERT_EQ(many.islands, one.islands) << threads << " threads";
    for (size_t step = 0; step < one.states.size(); ++step) {
      const std::vector<btScalar>& a = one.states[step];
      const std::vector<btScalar>& b = many.states[step];
      ASSERT_EQ(a.size(), b.size());
      ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(btScalar)), 0)
          << threads << " threads differ from one after step " << step + 1;
    }
  }
}

// A scene's physics takes its threads from the project: 0 leaves the count to the machine.
TEST(ParallelStepTest, SceneWorldsTakeTheProjectsThreadCount) {
  ProjectSettings::Current() = ProjectSettings{};
  EXPECT_EQ(Scene("default").System<PhysicsWorld>().threads(), WorkerPool::DefaultThreads());
  ProjectSettings::Current().physicsThreads = 3;
  EXPECT_EQ(Scene("three").System<PhysicsWorld>().threads(), 3);
  ProjectSettings::Current() = ProjectSettings{};
}

}  // namespace
}  // namespace tumble::test
