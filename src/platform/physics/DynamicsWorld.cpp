#include "platform/physics/DynamicsWorld.h"

#include <algorithm>
#include <cassert>

#include <LinearMath/btQuickprof.h>

#include "platform/physics/DriveConstraint.h"

namespace tumble {

DynamicsWorld::DynamicsWorld(btCollisionDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                             btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
      dispatcher_(dispatcher),
      ownSolver_(solver) {
  assert(solver != nullptr);
  SetStepping(PhysicsStepping::Own);
}

// The engine's step. Bullet's stepSimulation runs the same kinds of stage in this order; where
// a stage here is not Bullet's own, it says what it replaces and why.
void DynamicsWorld::Step(btScalar h) {
  if (stepping_ == PhysicsStepping::BulletStock) {
    StepBulletStock(h);
    return;
  }
  CheckStepAssumptions();
  startProfiling(h);  // Bullet's stages time themselves with its profiler

  // 1. Kinematic bodies: none of Bullet's saveKinematicState, which takes their velocity from
  //    how far they were put since the last step. They keep the velocity the engine gave them
  //    and stay where they are until the engine moves them after the step, so what they push
  //    or hold moves with them in the same step; Bullet's way leaves a held body a step behind.
  // 2. Gravity into each body's force: Bullet's applyGravity.
  applyGravity();
  // 3. Each body's velocity as the step begins, for contacts, then damping: Bullet's
  //    predictUnconstraintMotion without its predicted transforms (see 5).
  RecordVelocitiesAndDamp(h);
  // 4. The narrow phase's step, as Bullet sets it.
  btDispatcherInfo& dispatch = getDispatchInfo();
  dispatch.m_timeStep = h;
  dispatch.m_stepCount = 0;
  dispatch.m_debugDraw = getDebugDrawer();
  // 5. No continuous collision and no predictive contacts (Bullet's createPredictiveContacts):
  //    Bullet would integrate every body an extra time to sweep for them. Any left are let go.
  releasePredictiveContacts();
  // 6. Collision detection, Bullet's: bounds, broadphase pairs (through PairFilter), narrow
  //    phase (through NearCallback).
  performDiscreteCollisionDetection();
  // 7. Islands of bodies joined by contacts or enabled constraints: Bullet's.
  calculateSimulationIslands();
  // 8. Solve, in place of Bullet's solveConstraints: islands a few at a time, each handed its
  //    constraints from one walk over the constraints sorted by island. Bullet searches all
  //    constraints for each island's first one (quadratic in ragdolls) and batches islands
  //    into groups too large for the cache.
  getSolverInfo().m_timeStep = h;
  SolveIslands(getSolverInfo());
  // 9. Angular speed caps, added between the solver and the integration. Capping after the
  //    step would let one step turn a body by whatever the solver asked: a stiff drive closes
  //    its error in one step.
  CapAngularSpeeds();
  // 10. Integration: Bullet's integrateTransforms.
  btDiscreteDynamicsWorld::integrateTransforms(h);
  // 11. None of Bullet's updateActions, updateActivationState, tick callbacks and
  //     synchronizeMotionStates: the engine adds no actions or callbacks, and its bodies never
  //     sleep and have no motion states, so they would change nothing.
  // 12. Forces cleared: Bullet's clearForces.
  clearForces();
#ifndef BT_NO_PROFILE
  CProfileManager::Increment_Frame_Counter();
#endif
}

int DynamicsWorld::stepSimulation(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep) {
  assert(maxSubSteps == 0 || fixedTimeStep == timeStep);
  (void)maxSubSteps;
  (void)fixedTimeStep;
  if (btFuzzyZero(timeStep)) return 0;
  Step(timeStep);
  return 1;
}

void DynamicsWorld::CheckStepAssumptions() const {
#ifndef NDEBUG
  assert(m_internalPreTickCallback == nullptr && m_internalTickCallback == nullptr);
  assert(m_actions.size() == 0);
  assert(angularSpeedCaps_.size() <= getNumCollisionObjects());
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    const btRigidBody* b = m_nonStaticRigidBodies[i];
    assert(b->getActivationState() == DISABLE_DEACTIVATION);
    assert(b->getMotionState() == nullptr);
  }
#endif
}

void DynamicsWorld::StepBulletStock(btScalar h) {
  velocitiesBeforeStep_.resize(getNumCollisionObjects());
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    const btRigidBody* b = m_nonStaticRigidBodies[i];
    velocitiesBeforeStep_[b->getWorldArrayIndex()] = b->getLinearVelocity();
  }
  btDiscreteDynamicsWorld::stepSimulation(h, 0, h);
}

void DynamicsWorld::SetStepping(PhysicsStepping stepping) {
  stepping_ = stepping;
  const bool own = stepping == PhysicsStepping::Own;
  if (!own && stockSolver_ == nullptr) stockSolver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  btConstraintSolver* solver = own ? ownSolver_ : stockSolver_.get();
  if (getConstraintSolver() != solver) setConstraintSolver(solver);
  dispatcher_->setNearCallback(own ? NearCallback : btCollisionDispatcher::defaultNearCallback);
  getBroadphase()->getOverlappingPairCache()->setOverlapFilterCallback(own ? &pairFilter_ : pairFilter_.next);
  // Continuous collision would widen each body's bounds by those at its interpolation
  // transform, which is its transform here (nothing is predicted): every body's bounds would
  // be computed twice for the same box.
  getDispatchInfo().m_useContinuous = !own;
}

void DynamicsWorld::SetCollisionFilter(btOverlapFilterCallback* filter) {
  pairFilter_.next = filter;
  if (stepping_ == PhysicsStepping::BulletStock) {
    getBroadphase()->getOverlappingPairCache()->setOverlapFilterCallback(filter);
  }
}

bool DynamicsWorld::PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  if (a != nullptr && b != nullptr && (!a->checkCollideWith(b) || !b->checkCollideWith(a))) return false;
  if (next != nullptr) return next->needBroadphaseCollision(proxy0, proxy1);
  return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
         (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
}

void DynamicsWorld::SetAngularSpeedCap(const btRigidBody& body, btScalar radiansPerSecond) {
  const int i = body.getWorldArrayIndex();
  assert(i >= 0 && i < getNumCollisionObjects());
  if (i < 0 || i >= getNumCollisionObjects()) return;
  if (angularSpeedCaps_.size() <= i) {
    ReserveObjects(i + 1);
    angularSpeedCaps_.resize(i + 1, kNoCap);
  }
  angularSpeedCaps_[i] = radiansPerSecond;
}

// Bullet's arrays allocate exactly what resize or reserve ask for: grown for each body added,
// the tables would be reallocated each time.
void DynamicsWorld::ReserveObjects(int count) {
  if (angularSpeedCaps_.capacity() < count) {
    angularSpeedCaps_.reserve(std::max(count, 2 * angularSpeedCaps_.capacity()));
  }
  if (velocitiesBeforeStep_.capacity() < count) {
    velocitiesBeforeStep_.reserve(std::max(count, 2 * velocitiesBeforeStep_.capacity()));
  }
}

btScalar DynamicsWorld::AngularSpeedCap(const btRigidBody& body) const {
  const int i = body.getWorldArrayIndex();
  return i >= 0 && i < angularSpeedCaps_.size() ? angularSpeedCaps_[i] : kNoCap;
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
  const int index = body->getWorldArrayIndex();
  const int count = getNumCollisionObjects();
  btDiscreteDynamicsWorld::removeRigidBody(body);
  if (getNumCollisionObjects() < count) ForgetIndex(index, count);
}

void DynamicsWorld::removeCollisionObject(btCollisionObject* object) {
  if (btRigidBody::upcast(object) != nullptr) {
    btDiscreteDynamicsWorld::removeCollisionObject(object);  // by way of removeRigidBody
    return;
  }
  const int index = object->getWorldArrayIndex();
  const int count = getNumCollisionObjects();
  btDiscreteDynamicsWorld::removeCollisionObject(object);
  if (getNumCollisionObjects() < count) ForgetIndex(index, count);
}

// btCollisionWorld::removeCollisionObject swaps the last object into the freed index.
void DynamicsWorld::ForgetIndex(int index, int countBefore) {
  if (index < 0 || index >= countBefore || angularSpeedCaps_.size() <= index) return;
  if (angularSpeedCaps_.size() < countBefore) angularSpeedCaps_.resize(countBefore, kNoCap);
  angularSpeedCaps_.swap(index, countBefore - 1);
  angularSpeedCaps_.pop_back();
}

void DynamicsWorld::addConstraint(btTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies) {
  btDiscreteDynamicsWorld::addConstraint(constraint, disableCollisionsBetweenLinkedBodies);
  ForgetConstraintOrder();
  if (stepping_ == PhysicsStepping::BulletStock) return;  // Bullet keeps the pair and skips it
  btBroadphaseProxy* a = constraint->getRigidBodyA().getBroadphaseHandle();
  btBroadphaseProxy* b = constraint->getRigidBodyB().getBroadphaseHandle();
  if (disableCollisionsBetweenLinkedBodies && a != nullptr && b != nullptr) {
    getPairCache()->removeOverlappingPair(a, b, getDispatcher());
  }
}

void DynamicsWorld::removeConstraint(btTypedConstraint* constraint) {
  btDiscreteDynamicsWorld::removeConstraint(constraint);
  ForgetConstraintOrder();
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

void DynamicsWorld::RecordVelocitiesAndDamp(btScalar h) {
  velocitiesBeforeStep_.resize(getNumCollisionObjects());
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    velocitiesBeforeStep_[b->getWorldArrayIndex()] = b->getLinearVelocity();
    if (b->isStaticOrKinematicObject()) continue;
    // btRigidBody::applyDamping, with its powers looked up: nearly every body has the same
    // damping, and powf for each of them was a tenth of this pass. (The engine never turns on
    // Bullet's additional damping.)
    b->setLinearVelocity(b->getLinearVelocity() * linearDamping_.Factor(b->getLinearDamping(), h));
    b->setAngularVelocity(b->getAngularVelocity() * angularDamping_.Factor(b->getAngularDamping(), h));
    b->setInterpolationWorldTransform(b->getWorldTransform());
  }
}

btVector3 DynamicsWorld::VelocityBeforeStep(const btRigidBody& body) const {
  const int i = body.getWorldArrayIndex();
  return i >= 0 && i < velocitiesBeforeStep_.size() ? velocitiesBeforeStep_[i] : btVector3(0, 0, 0);
}

int DynamicsWorld::IslandOf(const btTypedConstraint* c) {
  const int a = c->getRigidBodyA().getIslandTag();
  return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
}

void DynamicsWorld::ForgetConstraintOrder() {
  sorted_.clear();
  sortedKinds_.clear();
}

// Island ids rarely change between steps, so last step's order mostly still holds: it is only
// checked, and the constraints are sorted (their kinds with them) when it does not.
void DynamicsWorld::SortConstraintsByIsland() {
  if (sorted_.size() != m_constraints.size()) {
    sorted_.resize(m_constraints.size());
    sortedKinds_.resize(m_constraints.size());
    for (int i = 0; i < m_constraints.size(); ++i) {
      sorted_[i] = m_constraints[i];
      const bool drive = dynamic_cast<DriveConstraint*>(m_constraints[i]) != nullptr;
      sortedKinds_[i] = drive ? ImpulseSolver::ConstraintKind::Drive : ImpulseSolver::ConstraintKind::Bullet;
    }
  }
  bool ordered = true;
  for (int i = 1; i < sorted_.size() && ordered; ++i) ordered = IslandOf(sorted_[i - 1]) <= IslandOf(sorted_[i]);
  if (ordered) return;
  byIsland_.resize(sorted_.size());
  for (int i = 0; i < sorted_.size(); ++i) byIsland_[i] = {sorted_[i], sortedKinds_[i]};
  byIsland_.quickSort([](const SortedConstraint& a, const SortedConstraint& b) {
    return IslandOf(a.constraint) < IslandOf(b.constraint);
  });
  for (int i = 0; i < byIsland_.size(); ++i) {
    sorted_[i] = byIsland_[i].constraint;
    sortedKinds_[i] = byIsland_[i].kind;
  }
}

void DynamicsWorld::SolveIslands(btContactSolverInfo& info) {
  SortConstraintsByIsland();
  islands_.Start(*this, info);
  m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
  m_islandManager->buildAndProcessIslands(getDispatcher(), this, &islands_);
  islands_.Flush();
  m_constraintSolver->allSolved(info, m_debugDrawer);
}

void DynamicsWorld::IslandSolver::Start(DynamicsWorld& world, btContactSolverInfo& info) {
  world_ = &world;
  info_ = &info;
  batcher_ = dynamic_cast<ImpulseSolver*>(world.m_constraintSolver);
  next_ = 0;
  lastIsland_ = -1;
  islandCount_ = 0;
}

const ImpulseSolver::ConstraintKind* DynamicsWorld::IslandSolver::KindsFrom(int firstConstraint) const {
  const auto& kinds = world_->sortedKinds_;
  return firstConstraint < kinds.size() ? &kinds[firstConstraint] : nullptr;
}

void DynamicsWorld::IslandSolver::processIsland(btCollisionObject** bodies, int numBodies,
                                                btPersistentManifold** manifolds, int numManifolds, int islandId) {
  btAlignedObjectArray<btTypedConstraint*>& sorted = world_->sorted_;
  const int count = sorted.size();
  if (islandId < 0) {  // the islands were not split: everything comes at once
    Flush();
    if (batcher_ != nullptr) batcher_->SetIslands(nullptr, 0, KindsFrom(0));
    Solve(bodies, numBodies, manifolds, numManifolds, 0, count);
    return;
  }
  // The cursor below finds each island's constraints only if islands come in increasing id.
  assert(islandId > lastIsland_);
  lastIsland_ = islandId;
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
  batcher_->SetIslands(islands_, islandCount_, KindsFrom(firstConstraint_));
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

void DynamicsWorld::CapAngularSpeeds() {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    if (b->isKinematicObject()) continue;
    const int index = b->getWorldArrayIndex();
    if (index >= angularSpeedCaps_.size()) continue;
    const btScalar cap = angularSpeedCaps_[index];
    if (!(cap >= 0)) continue;  // a negative or NaN cap: none
    const btVector3 w = b->getAngularVelocity();
    const btScalar s2 = w.length2();
    if (s2 > cap * cap) b->setAngularVelocity(w * (cap / btSqrt(s2)));
  }
}

}  // namespace tumble
