#pragma once

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/physics/ImpulseSolver.h"

namespace tumble {

// Bullet's discrete world with the engine's changes:
// - each body's angular speed is capped at its Rigidbody's maxAngularVelocity between the
//   solver and the integration. Capping after the step would let one step turn a body by
//   whatever the solver asked: a stiff drive closes its error in one step.
// - kinematic bodies keep the velocity the engine gives them and stay where they are during
//   the step (the engine moves them to their target after it), so what they push or hold
//   moves with them in the same step. Bullet would put them at the target first and take
//   the velocity from the jump, which leaves a held body a step behind.
// - islands are solved a few at a time, each handed its own constraints from one walk over
//   the constraints sorted by island. Bullet searches all constraints for each island's
//   first one (quadratic in ragdolls) and batches islands into groups too large for the cache.
// - two bodies whose joint disables collisions between them get no broadphase pair while it
//   lasts, rather than a pair the dispatcher checks and skips every step (a ragdoll's
//   neighbouring parts always overlap).
// - no continuous collision and no predicted transforms before the solver: Bullet would
//   integrate every body an extra time to sweep its bounds (and compute them twice), and once
//   more for predictive contacts.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* configuration);

  // Which pairs of collision objects may collide at all; nullptr for Bullet's group and mask
  // test. Pairs of bodies linked by a joint without collisions never do.
  void SetCollisionFilter(const btOverlapFilterCallback* filter) { pairFilter_.next = filter; }

  void addConstraint(btTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies = false) override;
  void removeConstraint(btTypedConstraint* constraint) override;

  // For the dispatcher: runs a pair's narrow phase only while the bodies' exact bounds (which
  // include the contact threshold) overlap. The broadphase keeps a pair while its loosened
  // bounds overlap, so neighbouring ragdoll parts would run GJK every step for nothing.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
  // A body's linear velocity as the last step began, after what the engine did to it before
  // the step: contacts report it. Kept here because the step reads every velocity anyway.
  btVector3 VelocityBeforeStep(const btRigidBody& body) const;

 protected:
  void predictUnconstraintMotion(btScalar timeStep) override;
  void createPredictiveContacts(btScalar timeStep) override;
  void solveConstraints(btContactSolverInfo& solverInfo) override;
  void integrateTransforms(btScalar timeStep) override;
  void saveKinematicState(btScalar timeStep) override;

 private:
  static int IslandOf(const btTypedConstraint* c);

  // Hands each island the run of sorted constraints that belongs to it. Islands come in
  // increasing id, the order the constraints are sorted in, so one cursor walks them once.
  // With an ImpulseSolver, up to its kMaxIslands islands go to the solver as one group.
  class IslandSolver : public btSimulationIslandManager::IslandCallback {
   public:
    void Start(DynamicsWorld& world, btContactSolverInfo& info);
    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                       int numManifolds, int islandId) override;
    // Solves the islands gathered so far.
    void Flush();

   private:
    void Solve(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
               int firstConstraint, int numConstraints);

    DynamicsWorld* world_ = nullptr;
    btContactSolverInfo* info_ = nullptr;
    ImpulseSolver* batcher_ = nullptr;
    int next_ = 0;
    ImpulseSolver::Island islands_[ImpulseSolver::kMaxIslands];
    int islandCount_ = 0;
    int firstConstraint_ = 0;
    int constraintCount_ = 0;
    btAlignedObjectArray<btCollisionObject*> bodies_;
    btAlignedObjectArray<btPersistentManifold*> manifolds_;
  };

  struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
    const btOverlapFilterCallback* next = nullptr;
  };

  // (1 - damping)^step for the damping last asked for.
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

  btAlignedObjectArray<btVector3> velocitiesBeforeStep_;  // by world array index
  btAlignedObjectArray<btTypedConstraint*> sorted_;
  PairFilter pairFilter_;
  DampingFactor linearDamping_;
  DampingFactor angularDamping_;
  IslandSolver islands_;
};

}  // namespace tumble
