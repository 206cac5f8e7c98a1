#pragma once

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace tumble::test {

// btDiscreteDynamicsWorld with three changes the engine's world wants as well:
//
// - Each body's angular speed is capped between the solver and the integration, as a maximum
//   angular velocity does in PhysX. A cap applied after the step would let one step turn a
//   body by whatever the solver asked, and a stiff drive asks to close its error in one step.
// - Islands are solved one by one, each handed its constraints in O(n) overall. Bullet's own
//   island callback searches all constraints for each island's first one (O(islands ×
//   constraints): 1 ms a step for 200 ragdolls) and batches islands into large solver groups
//   that no longer fit the cache. One ragdoll's rows stay in cache for all iterations.
// - No predicted transforms: Bullet integrates every body a second time before the solver
//   only to sweep its bounding box for continuous collision, which the engine does not use.
//
// Bodies never sleep in the engine, so every island is solved every step.
class RawDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  void SetMaxAngularSpeed(btScalar s) { maxAngularSpeed_ = s; }  // <= 0: no cap

  // Constraints added or removed: start the sorted copy afresh.
  void addConstraint(btTypedConstraint* c, bool disableCollisionsBetweenLinkedBodies = false) override {
    btDiscreteDynamicsWorld::addConstraint(c, disableCollisionsBetweenLinkedBodies);
    m_sortedConstraints.clear();
  }
  void removeConstraint(btTypedConstraint* c) override {
    btDiscreteDynamicsWorld::removeConstraint(c);
    m_sortedConstraints.clear();
  }

 protected:
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* b = m_nonStaticRigidBodies[i];
      if (b->isStaticOrKinematicObject()) continue;
      b->applyDamping(timeStep);  // velocities themselves are integrated in the solver
      b->setInterpolationWorldTransform(b->getWorldTransform());
    }
  }

  void integrateTransforms(btScalar timeStep) override {
    if (maxAngularSpeed_ > 0) {
      for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* b = m_nonStaticRigidBodies[i];
        const btVector3 w = b->getAngularVelocity();
        const btScalar s2 = w.length2();
        if (s2 > maxAngularSpeed_ * maxAngularSpeed_) b->setAngularVelocity(w * (maxAngularSpeed_ / btSqrt(s2)));
      }
    }
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
  }

  void solveConstraints(btContactSolverInfo& info) override {
    // Island ids rarely change between steps, so last step's order usually still holds.
    const auto byIsland = [](const btTypedConstraint* a, const btTypedConstraint* b) {
      return IslandOf(a) < IslandOf(b);
    };
    if (m_sortedConstraints.size() != m_constraints.size()) {
      m_sortedConstraints.resize(m_constraints.size());
      for (int i = 0; i < m_constraints.size(); ++i) m_sortedConstraints[i] = m_constraints[i];
    }
    bool sorted = true;
    for (int i = 1; i < m_sortedConstraints.size() && sorted; ++i) {
      sorted = !byIsland(m_sortedConstraints[i], m_sortedConstraints[i - 1]);
    }
    if (!sorted) m_sortedConstraints.quickSort(byIsland);
    islands_.Start(this, &info, m_sortedConstraints.size() ? &m_sortedConstraints[0] : nullptr,
                   m_sortedConstraints.size());
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getDispatcher(), this, &islands_);
    m_constraintSolver->allSolved(info, m_debugDrawer);
  }

 private:
  static int IslandOf(const btTypedConstraint* c) {
    const int a = c->getRigidBodyA().getIslandTag();
    return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
  }

  // The island manager visits islands in increasing id, the order the constraints are sorted
  // in, so one cursor walks the constraints once.
  class IslandSolver : public btSimulationIslandManager::IslandCallback {
   public:
    void Start(RawDynamicsWorld* world, btContactSolverInfo* info, btTypedConstraint** sorted, int count) {
      world_ = world;
      info_ = info;
      constraints_ = sorted;
      count_ = count;
      next_ = 0;
    }

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                       int numManifolds, int islandId) override {
      btTypedConstraint** first = constraints_;
      int n = count_;
      if (islandId >= 0) {  // -1: islands not split, everything at once
        while (next_ < count_ && IslandOf(constraints_[next_]) < islandId) ++next_;
        first = constraints_ + next_;
        for (n = 0; next_ < count_ && IslandOf(constraints_[next_]) == islandId; ++next_) ++n;
      }
      // Also with nothing to solve: the solver applies gravity and forces to the bodies.
      world_->m_constraintSolver->solveGroup(bodies, numBodies, manifolds, numManifolds, n ? first : nullptr, n,
                                             *info_, world_->m_debugDrawer, world_->getDispatcher());
    }

   private:
    RawDynamicsWorld* world_ = nullptr;
    btContactSolverInfo* info_ = nullptr;
    btTypedConstraint** constraints_ = nullptr;
    int count_ = 0;
    int next_ = 0;
  };

  IslandSolver islands_;
  btScalar maxAngularSpeed_ = 0;
};

}  // namespace tumble::test
