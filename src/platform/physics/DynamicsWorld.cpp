#include "platform/physics/DynamicsWorld.h"

#include "platform/physics/CollisionObjectOwner.h"

namespace tumble {

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter_);
  // Continuous collision would widen each body's bounds by those at its interpolation
  // transform, which is its transform here (nothing is predicted): every body's bounds would
  // be computed twice for the same box.
  getDispatchInfo().m_useContinuous = false;
}

bool DynamicsWorld::PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  if (a != nullptr && b != nullptr && (!a->checkCollideWith(b) || !b->checkCollideWith(a))) return false;
  if (next != nullptr) return next->needBroadphaseCollision(proxy0, proxy1);
  return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
         (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
}

void DynamicsWorld::addConstraint(btTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies) {
  btDiscreteDynamicsWorld::addConstraint(constraint, disableCollisionsBetweenLinkedBodies);
  sorted_.clear();
  btBroadphaseProxy* a = constraint->getRigidBodyA().getBroadphaseHandle();
  btBroadphaseProxy* b = constraint->getRigidBodyB().getBroadphaseHandle();
  if (disableCollisionsBetweenLinkedBodies && a != nullptr && b != nullptr) {
    getPairCache()->removeOverlappingPair(a, b, getDispatcher());
  }
}

void DynamicsWorld::removeConstraint(btTypedConstraint* constraint) {
  btDiscreteDynamicsWorld::removeConstraint(constraint);
  sorted_.clear();
  // Collisions between the two may be back: give them their pair again (the filter decides);
  // the broadphase drops it once their bounds part.
  btBroadphaseProxy* a = constraint->getRigidBodyA().getBroadphaseHandle();
  btBroadphaseProxy* b = constraint->getRigidBodyB().getBroadphaseHandle();
  if (a != nullptr && b != nullptr && a != b && getPairCache()->findPair(a, b) == nullptr &&
      getPairCache()->needsBroadphaseCollision(a, b)) {
    getPairCache()->addOverlappingPair(a, b);
  }
}

void DynamicsWorld::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                 const btDispatcherInfo& info) {
  if (!TestAabbAgainstAabb2(pair.m_pProxy0->m_aabbMin, pair.m_pProxy0->m_aabbMax, pair.m_pProxy1->m_aabbMin,
                            pair.m_pProxy1->m_aabbMax)) {
    // Apart: the narrow phase would have dropped these points too.
    if (pair.m_algorithm != nullptr) {
      static btManifoldArray manifolds;  // kept, so a step allocates nothing
      manifolds.resize(0);
      pair.m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
  velocitiesBeforeStep_.resize(getNumCollisionObjects());
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    velocitiesBeforeStep_[b->getWorldArrayIndex()] = b->getLinearVelocity();
    if (b->isStaticOrKinematicObject()) continue;
    // btRigidBody::applyDamping, with its powers looked up: nearly every body has the same
    // damping, and powf for each of them was a tenth of this pass. (The engine never turns on
    // Bullet's additional damping.)
    b->setLinearVelocity(b->getLinearVelocity() * linearDamping_.Factor(b->getLinearDamping(), timeStep));
    b->setAngularVelocity(b->getAngularVelocity() * angularDamping_.Factor(b->getAngularDamping(), timeStep));
    b->setInterpolationWorldTransform(b->getWorldTransform());
  }
}

btVector3 DynamicsWorld::VelocityBeforeStep(const btRigidBody& body) const {
  const int i = body.getWorldArrayIndex();
  return i >= 0 && i < velocitiesBeforeStep_.size() ? velocitiesBeforeStep_[i] : btVector3(0, 0, 0);
}

void DynamicsWorld::createPredictiveContacts(btScalar) {
  releasePredictiveContacts();  // the integration resets each body's hit fraction itself
}

int DynamicsWorld::IslandOf(const btTypedConstraint* c) {
  const int a = c->getRigidBodyA().getIslandTag();
  return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
  const auto byIsland = [](const btTypedConstraint* a, const btTypedConstraint* b) { return IslandOf(a) < IslandOf(b); };
  if (sorted_.size() != m_constraints.size()) {
    sorted_.resize(m_constraints.size());
    for (int i = 0; i < m_constraints.size(); ++i) sorted_[i] = m_constraints[i];
  }
  // Island ids rarely change between steps, so last step's order mostly still holds.
  bool ordered = true;
  for (int i = 1; i < sorted_.size() && ordered; ++i) ordered = !byIsland(sorted_[i], sorted_[i - 1]);
  if (!ordered) sorted_.quickSort(byIsland);

  islands_.Start(*this, solverInfo);
  m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
  m_islandManager->buildAndProcessIslands(getDispatcher(), this, &islands_);
  islands_.Flush();
  m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

void DynamicsWorld::IslandSolver::Start(DynamicsWorld& world, btContactSolverInfo& info) {
  world_ = &world;
  info_ = &info;
  batcher_ = dynamic_cast<ImpulseSolver*>(world.m_constraintSolver);
  next_ = 0;
  islandCount_ = 0;
}

void DynamicsWorld::IslandSolver::processIsland(btCollisionObject** bodies, int numBodies,
                                                btPersistentManifold** manifolds, int numManifolds, int islandId) {
  btAlignedObjectArray<btTypedConstraint*>& sorted = world_->sorted_;
  const int count = sorted.size();
  if (islandId < 0) {  // the islands were not split: everything comes at once
    Flush();
    Solve(bodies, numBodies, manifolds, numManifolds, 0, count);
    return;
  }
  while (next_ < count && IslandOf(sorted[next_]) < islandId) ++next_;
  const int first = next_;
  while (next_ < count && IslandOf(sorted[next_]) == islandId) ++next_;
  const int n = next_ - first;
  if (batcher_ == nullptr) {
    Solve(bodies, numBodies, manifolds, numManifolds, first, n);
    return;
  }
  // A group's constraints must be one run of the sorted array.
  if (islandCount_ == ImpulseSolver::kMaxIslands || (islandCount_ > 0 && first != firstConstraint_ + constraintCount_)) {
    Flush();
  }
  if (islandCount_ == 0) firstConstraint_ = first;
  islands_[islandCount_++] = {numBodies, numManifolds, n};
  constraintCount_ += n;
  for (int i = 0; i < numBodies; ++i) bodies_.push_back(bodies[i]);
  for (int i = 0; i < numManifolds; ++i) manifolds_.push_back(manifolds[i]);
}

void DynamicsWorld::IslandSolver::Flush() {
  if (islandCount_ == 0) return;
  batcher_->SetIslands(islands_, islandCount_);
  Solve(bodies_.size() > 0 ? &bodies_[0] : nullptr, bodies_.size(), manifolds_.size() > 0 ? &manifolds_[0] : nullptr,
        manifolds_.size(), firstConstraint_, constraintCount_);
  islandCount_ = 0;
  constraintCount_ = 0;
  bodies_.resize(0);
  manifolds_.resize(0);
}

void DynamicsWorld::IslandSolver::Solve(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                        int numManifolds, int firstConstraint, int numConstraints) {
  btAlignedObjectArray<btTypedConstraint*>& sorted = world_->sorted_;
  // Also with no constraints: the solver applies gravity and forces to the island's bodies.
  world_->m_constraintSolver->solveGroup(bodies, numBodies, manifolds, numManifolds,
                                         numConstraints > 0 ? &sorted[firstConstraint] : nullptr, numConstraints,
                                         *info_, world_->m_debugDrawer, world_->getDispatcher());
}

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    if (b->isKinematicObject() || b->getUserIndex() != CollisionObjectOwner::kBody) continue;
    const btScalar cap = CollisionObjectOwner::AngularSpeedCap(*b);
    if (!(cap >= 0)) continue;  // a negative or NaN cap: none
    const btVector3 w = b->getAngularVelocity();
    const btScalar s2 = w.length2();
    if (s2 > cap * cap) b->setAngularVelocity(w * (cap / btSqrt(s2)));
  }
  btDiscreteDynamicsWorld::integrateTransforms(timeStep);
}

void DynamicsWorld::saveKinematicState(btScalar) {}

}  // namespace tumble
