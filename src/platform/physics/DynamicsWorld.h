#pragma once

#include <memory>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/physics/ImpulseSolver.h"
#include "platform/physics/PhysicsStepping.h"

namespace tumble {

// Bullet's discrete world, stepped by the engine's own list of stages: Step, in
// DynamicsWorld.cpp, is the whole step in order, each stage saying what it keeps of Bullet's
// stepSimulation, what it replaces and why. Besides, the world
// - gives two bodies whose joint disables collisions between them no broadphase pair while
//   it lasts, rather than a pair the dispatcher checks and skips every step (a ragdoll's
//   neighbouring parts always overlap);
// - runs a pair's narrow phase only while the pair's exact bounds overlap (NearCallback).
//
// What the engine keeps per body or per constraint lives in side tables here, not in Bullet
// fields meant for other things: each body's angular speed cap and its velocity as the step
// began, by the body's index in the world, and which constraints are DriveConstraints, beside
// the constraints sorted by island.
//
// With PhysicsStepping::BulletStock the world steps through Bullet's stepSimulation with
// Bullet's solver, pair handling and continuous-collision setting, the same bodies and
// constraints, so the gain of the own stages is measured. What only the own stages do then
// lapses: angular speed caps, and kinematic bodies moving during the step (Bullet takes their
// velocity from how far they were put since the last step; the engine puts them at their
// target after the step, so Bullet sees them stand still and they jump after it).
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  // The solver is the world's own (an ImpulseSolver, or Bullet's to compare solvers); the world
  // does not own it.
  DynamicsWorld(btCollisionDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* configuration);

  // One step of h seconds.
  void Step(btScalar h);
  // Bullet's entry point, for code written against Bullet: one Step. The engine takes no
  // substeps and interpolates nothing, so this is only called as (h, 0, h).
  int stepSimulation(btScalar timeStep, int maxSubSteps = 1, btScalar fixedTimeStep = btScalar(1) / 60) override;

  void SetStepping(PhysicsStepping stepping);
  PhysicsStepping stepping() const { return stepping_; }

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

  // For the dispatcher: runs a pair's narrow phase only while the bodies' exact bounds (which
  // include the contact threshold) overlap. The broadphase keeps a pair while its loosened
  // bounds overlap, so neighbouring ragdoll parts would run GJK every step for nothing.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

 private:
  static constexpr btScalar kNoCap = -1;

  // Stages of Step that are the engine's own.
  void RecordVelocitiesAndDamp(btScalar h);
  void SolveIslands(btContactSolverInfo& info);
  void CapAngularSpeeds();

  void StepBulletStock(btScalar h);
  void SortConstraintsByIsland();
  void ForgetConstraintOrder();
  // Bullet moved the last of countBefore collision objects into the index of one that left.
  void ForgetIndex(int index, int countBefore);
  // What the stages that Step leaves out rely on (debug builds).
  void CheckStepAssumptions() const;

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
    const ImpulseSolver::ConstraintKind* KindsFrom(int firstConstraint) const;

    DynamicsWorld* world_ = nullptr;
    btContactSolverInfo* info_ = nullptr;
    ImpulseSolver* batcher_ = nullptr;
    int next_ = 0;
    int lastIsland_ = -1;
    ImpulseSolver::Island islands_[ImpulseSolver::kMaxIslands];
    int islandCount_ = 0;
    int firstConstraint_ = 0;
    int constraintCount_ = 0;
    btAlignedObjectArray<btCollisionObject*> bodies_;
    btAlignedObjectArray<btPersistentManifold*> manifolds_;
  };

  struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
    btOverlapFilterCallback* next = nullptr;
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

  // A constraint in island order, with what the solver needs to know of it.
  struct SortedConstraint {
    btTypedConstraint* constraint;
    ImpulseSolver::ConstraintKind kind;
  };

  btCollisionDispatcher* dispatcher_;
  btConstraintSolver* ownSolver_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> stockSolver_;  // made on first use
  PhysicsStepping stepping_ = PhysicsStepping::Own;

  // By world array index (btCollisionObject::getWorldArrayIndex). The caps follow Bullet's
  // moves of that index; the velocities are written afresh every step.
  btAlignedObjectArray<btScalar> angularSpeedCaps_;
  btAlignedObjectArray<btVector3> velocitiesBeforeStep_;
  // The constraints in island order, as the solver takes them, and beside them their kinds;
  // emptied when a constraint comes or goes. byIsland_ is room for sorting the two together.
  btAlignedObjectArray<btTypedConstraint*> sorted_;
  btAlignedObjectArray<ImpulseSolver::ConstraintKind> sortedKinds_;
  btAlignedObjectArray<SortedConstraint> byIsland_;
  PairFilter pairFilter_;
  DampingFactor linearDamping_;
  DampingFactor angularDamping_;
  IslandSolver islands_;
};

}  // namespace tumble
