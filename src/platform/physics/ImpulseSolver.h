#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace tumble {

// Bullet's sequential impulse solver, with the same arithmetic in a faster form.
//
// Each row of a Gauss-Seidel iteration waits for the velocities the row before it changed, so
// one ragdoll's hundred rows run one after another at the speed of that chain, and the
// processor idles meanwhile. Islands share no moving bodies (a static or kinematic one takes no
// impulse), so this solver takes several islands in one group and solves their rows side by
// side (a row of the first island, a row of the second, ...), each island's rows in its own
// order: the chains overlap, and every island gets exactly the velocities it would get solved
// alone.
//
// The iteration is Bullet's own (joint rows, then contacts, then friction with limits from the
// contact impulses), with the scalar reference row inlined, every product and sum in the same
// order. Randomised or interleaved solver modes and rolling friction go to Bullet's code.
class ImpulseSolver : public btSequentialImpulseConstraintSolver {
 public:
  static constexpr int kMaxIslands = 4;

  struct Island {
    int bodies = 0;
    int manifolds = 0;
    int constraints = 0;
  };

  // Drive: a DriveConstraint, whose rows the solver sets up itself and which has nothing to do
  // in the iterations. Bullet: any other, left to Bullet's code.
  enum class ConstraintKind : unsigned char { Bullet, Drive };

  // The next solveGroup's arrays hold these islands one after another, and `kinds` gives the
  // kind of each of its constraints (null: all Bullet). Without it, a group is one island of
  // Bullet constraints, which gives the same numbers more slowly.
  void SetIslands(const Island* islands, int count, const ConstraintKind* kinds);

  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;

 protected:
  void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) override;
  void convertContacts(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& info) override;
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

 private:
  // Which row solver a joint row takes: an angular one has no linear parts to solve.
  enum class JointRow : unsigned char { Generic, Angular };

  void ConvertDriveJoint(btSolverConstraint* rows, btTypedConstraint& constraint, int count, int idA, int idB,
                         const btContactSolverInfo& info);
  bool IsDrive(int constraint) const { return kinds_ != nullptr && kinds_[constraint] == ConstraintKind::Drive; }

  Island islands_[kMaxIslands];
  int islandCount_ = 0;
  const ConstraintKind* kinds_ = nullptr;  // for the group being solved
  btAlignedObjectArray<JointRow> jointRows_;  // beside the joint row pool
  // Where each island's rows end in the joint, contact and friction pools.
  int ranges_ = 1;
  int jointEnds_[kMaxIslands] = {};
  int contactEnds_[kMaxIslands] = {};
  int frictionEnds_[kMaxIslands] = {};
};

}  // namespace tumble
