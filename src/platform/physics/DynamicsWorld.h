#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/CollisionDispatcher.h"
#include "platform/physics/ImpulseSolver.h"
#include "platform/physics/IslandBuilder.h"
#include "platform/physics/ObjectTravel.h"
#include "platform/physics/PhysicsStepping.h"

struct btDbvtBroadphase;
struct btDbvtProxy;

namespace tumble {

class WorkerPool;

// Bullet's discrete world, stepped by the engine's own list of stages: Step, in
// DynamicsWorld.cpp, is the whole step in order, each stage saying what it keeps of Bullet's
// stepSimulation, what it replaces and why.
//
// The step runs on a few threads (SetThreads) and gives the same numbers, to the bit, on any
// number of them: the islands are stepped side by side, each by one thread, from narrow phase
// to integration, and each writes only what belongs to it; what they share is done before or
// after, in one thread, in an order of the world's own data. Bullet's shared state is kept safe
// so: its dispatcher's pools are taken under a lock and its list of manifolds is brought up to
// date after the islands, island by island (CollisionDispatcher); the broadphase runs before
// them; the solver writes no kinematic or static body (ImpulseSolver), and each thread has its
// own solver and scratch.
//
// Besides, the world
// - gives two bodies whose joint disables collisions between them no broadphase pair while
//   it lasts, rather than a pair the dispatcher checks and skips every step (a ragdoll's
//   neighbouring parts always overlap);
// - runs a pair's narrow phase only while the pair's exact bounds overlap and, for a pair with
//   no points, while its shapes may be within the contact threshold (ShapeSeparation); a pair
//   with no points keeps no algorithm (NearCallback). A pair found apart by a margin is not
//   tested again until its objects have travelled the margin (ObjectTravel).
//
// What the engine keeps per body lives in side tables here, not in Bullet fields meant for
// other things: each body's angular speed cap, its velocity as the step began, its bounds and
// its travel, by the body's index in the world. A pair's one value (ApartUntil) is kept in the
// pair's spare field, which moves with the pair in Bullet's pair cache and is zero in a new one.
//
// With PhysicsStepping::BulletStock the world steps through Bullet's stepSimulation with
// Bullet's solver, pair handling and continuous-collision setting, the same bodies and
// constraints, on one thread, so the gain of the own stages is measured. What only the own
// stages do then lapses: angular speed caps, and kinematic bodies moving during the step
// (Bullet takes their velocity from how far they were put since the last step; the engine
// puts them at their target after the step, so Bullet sees them stand still and they jump
// after it).
//
// With a solver that is not an ImpulseSolver (Bullet's own, to compare solvers), the islands
// are stepped one after another on the calling thread, each solved by that solver.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  // The solver is the world's own (an ImpulseSolver, or Bullet's to compare solvers); the world
  // does not own it. The world starts on one thread.
  DynamicsWorld(CollisionDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* configuration);
  ~DynamicsWorld() override;

  // One step of h seconds.
  void Step(btScalar h);
  // Bullet's entry point, for code written against Bullet: one Step. The engine takes no
  // substeps and interpolates nothing, so this is only called as (h, 0, h).
  int stepSimulation(btScalar timeStep, int maxSubSteps = 1, btScalar fixedTimeStep = btScalar(1) / 60) override;

  void SetStepping(PhysicsStepping stepping);
  PhysicsStepping stepping() const { return stepping_; }

  // The threads a step runs on, the calling one included; 1 starts none.
  void SetThreads(int threads);
  int threads() const;
  // The threads the step runs on, for the component passes around it (jobs do not nest: not
  // from inside a step).
  WorkerPool& pool() { return *pool_; }
  // The islands of the last step.
  int islandCount() const { return islands_.islandCount(); }
  // The moving bodies in one of the last step's groups of islands, on the average; 0 before
  // the first step. The passes over bodies before and after a step take items of about this
  // many (this world's bounds, the component passes): the pool gives item k of every job to
  // the same thread, so in a world of separate ragdolls, made one after another, a body's data
  // stays on the core that steps its island instead of moving between cores within the step.
  int bodiesPerGroup() const { return bodiesPerGroup_; }
  // The things an item of such a pass over `count` of them takes: bodiesPerGroup, but no more
  // than leaves each thread two items; 0 when the groups are too small to be worth an item
  // (the pass keeps its own item size).
  int GroupItem(int count) const;

  // Which pairs of collision objects may collide at all; nullptr for Bullet's group and mask
  // test. Pairs of bodies linked by a joint without collisions never do.
  void SetCollisionFilter(btOverlapFilterCallback* filter);

  // The fastest the body may turn, in rad/s; a negative or NaN cap is none, and a body enters
  // the world without one. The cap lasts while the body stays in the world.
  void SetAngularSpeedCap(const btRigidBody& body, btScalar radiansPerSecond);
  btScalar AngularSpeedCap(const btRigidBody& body) const;
  // Room in the side tables for this many collision objects, best asked for before a batch of
  // them is added: tables that grow between the objects' own allocations scatter the objects.
  void ReserveObjects(int count);

  // A body's linear velocity as the last step began, after what the engine did to it before
  // the step: contacts report it.
  btVector3 VelocityBeforeStep(const btRigidBody& body) const;

  void addConstraint(btTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies = false) override;
  void removeConstraint(btTypedConstraint* constraint) override;
  void removeRigidBody(btRigidBody* body) override;
  void removeCollisionObject(btCollisionObject* object) override;

  // A pair's narrow phase, run only while the bodies' exact bounds (which include the contact
  // threshold) overlap. The broadphase keeps a pair while its loosened bounds overlap, so
  // neighbouring ragdoll parts would run GJK every step for nothing. Safe on several threads
  // for pairs of different islands.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

 private:
  static constexpr btScalar kNoCap = -1;

  // What one thread keeps between the islands it steps.
  struct Scratch {
    std::vector<btPersistentManifold*> manifolds[ImpulseSolver::kLanes];
    btManifoldArray pairManifolds;
    std::vector<btCollisionObject*> objects;
  };

  // NearCallback; with travel, a pair found apart keeps how far apart (ApartUntil), and is not
  // tested again until its objects have travelled that far.
  static void NearPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info,
                       const ObjectTravel* travel);
  static bool SurelyApart(btBroadphasePair& pair, const btCollisionDispatcher& dispatcher,
                          const ObjectTravel* travel);
  // What a pair without an algorithm keeps in its spare field: the sum of its two objects'
  // travels up to which they stay farther apart than the contact threshold. Zero, as a new
  // pair's field is, tells nothing.
  static double ApartUntil(const btBroadphasePair& pair);
  static void SetApartUntil(btBroadphasePair& pair, double travel);
  // Every pair's ApartUntil let go: the travels no longer tell how far the objects moved.
  void ForgetApartPairs();
  static void ReleaseAlgorithm(btBroadphasePair& pair, btCollisionDispatcher& dispatcher);
  static bool HasPoints(btCollisionAlgorithm& algorithm);

  // Stages of Step.
  void PrepareObjects(int first, int end);
  void UpdateBroadphase();
  void FetchAhead(int i, int objects) const;
  struct Bounds;
  bool SetAabbWithinLeaf(btDbvtProxy& proxy, const Bounds& bounds);
  void StepGroup(int group, int thread);
  void StepLoosePairs(int thread);
  void PrepareBodies(const IslandBuilder::Island& island, int thread);
  void RunNarrowPhase(btBroadphasePair* const* pairs, int count);
  void GatherManifolds(const IslandBuilder::Island& island, std::vector<btPersistentManifold*>& out,
                       btManifoldArray& scratch);
  void Solve(const IslandBuilder::Group& group, int thread);
  void Integrate(const IslandBuilder::Island& island, btScalar h);

  void StepBulletStock(btScalar h);
  // Bullet moved the last of countBefore collision objects into the index of one that left.
  void ForgetIndex(int index, int countBefore);
  // What the stages that Step leaves out rely on (debug builds).
  void CheckStepAssumptions() const;
  ImpulseSolver* SolverFor(int thread);

  struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
    btOverlapFilterCallback* next = nullptr;
  };

  // (1 - damping)^step for the damping last asked for; one per thread.
  struct DampingFactor {
    btScalar Factor(btScalar damping, btScalar step) {
      if (!(damping == damping_ && step == step_)) {
        damping_ = damping;
        step_ = step;
        factor_ = btPow(btScalar(1) - damping, step);
      }
      return factor_;
    }
    btScalar damping_ = -1;
    btScalar step_ = -1;
    btScalar factor_ = 1;
  };

  // An object's bounds as the step began, with the contact threshold.
  struct Bounds {
    btVector3 min;
    btVector3 max;
  };

  CollisionDispatcher* dispatcher_;
  // The broadphase if it is Bullet's dynamic tree: the update fetches its nodes ahead and sets
  // the bounds that stay within their leaf itself (SetAabbWithinLeaf).
  btDbvtBroadphase* dbvt_;
  btConstraintSolver* ownSolver_;
  ImpulseSolver* impulseSolver_;  // ownSolver_ if it is one
  std::unique_ptr<btSequentialImpulseConstraintSolver> stockSolver_;  // made on first use
  PhysicsStepping stepping_ = PhysicsStepping::Own;

  std::unique_ptr<WorkerPool> pool_;
  std::vector<std::unique_ptr<ImpulseSolver>> threadSolvers_;  // for threads 1.. (thread 0 has the world's)
  std::vector<Scratch> scratch_;                                // by thread
  std::vector<DampingFactor> linearDamping_;                    // by thread
  std::vector<DampingFactor> angularDamping_;

  // By world array index (btCollisionObject::getWorldArrayIndex). The caps follow Bullet's
  // moves of that index; the others are written afresh every step.
  btAlignedObjectArray<btScalar> angularSpeedCaps_;
  btAlignedObjectArray<btVector3> velocitiesBeforeStep_;
  std::vector<Bounds> bounds_;
  std::vector<unsigned char> boundsSet_;
  ObjectTravel travel_;
  std::atomic<bool> travelBroken_ = false;  // a Measure this step found a new object or shape

  IslandBuilder islands_;
  int bodiesPerGroup_ = 0;
  btScalar stepLength_ = 0;
  PairFilter pairFilter_;
};

}  // namespace tumble
