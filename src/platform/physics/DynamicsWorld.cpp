#include "platform/physics/DynamicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "platform/core/ProfileScope.h"
#include "platform/core/WorkerPool.h"
#include "platform/physics/BodyIntegration.h"
#include "platform/physics/CollisionObjectFields.h"
#include "platform/physics/ShapeSeparation.h"

namespace tumble {

namespace {

// Objects per item of the bounds stage: enough to outweigh handing the item out, unless a
// group of islands' worth is to hand (GroupItem).
constexpr int kObjectsPerItem = 256;
// GroupItem's bounds: groups of fewer bodies are not worth an item, and each thread gets this
// many items at the least.
constexpr int kMinGroupItem = 32;
constexpr int kItemsPerThread = 2;
// Groups of islands per thread at the least, where the islands allow: a group is never split,
// so with one group a thread, a thread that starts late or is slowed holds up the step. The
// widest groups that leave this many: four islands solved side by side cost about two
// thirds of what they cost one by one, so the lanes are dropped only as far as the balance
// needs.
constexpr int kGroupsPerThread = 2;

// How far ahead the broadphase update fetches each object's handle, its proxy, then the
// proxy's tree leaf: each is known only once the one before has arrived.
constexpr int kObjectAhead = 12;
constexpr int kProxyAhead = 6;
constexpr int kLeafAhead = 3;

}  // namespace

DynamicsWorld::DynamicsWorld(CollisionDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                             btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
      dispatcher_(dispatcher),
      dbvt_(dynamic_cast<btDbvtBroadphase*>(broadphase)),
      ownSolver_(solver),
      impulseSolver_(dynamic_cast<ImpulseSolver*>(solver)) {
  assert(solver != nullptr);
  SetThreads(1);
  SetStepping(PhysicsStepping::Own);
}

DynamicsWorld::~DynamicsWorld() = default;

// The engine's step. Bullet's stepSimulation runs the same kinds of stage in this order; where
// a stage here is not Bullet's own, it says what it replaces and why.
void DynamicsWorld::Step(btScalar h) {
  if (stepping_ == PhysicsStepping::BulletStock) {
    StepBulletStock(h);
    return;
  }
  CheckStepAssumptions();
  stepLength_ = h;
  const int objects = getNumCollisionObjects();
  velocitiesBeforeStep_.resize(objects);
  bounds_.resize(static_cast<size_t>(objects));
  boundsSet_.assign(static_cast<size_t>(objects), 0);
  travel_.Resize(objects);
  // The workers wait through the serial stages between the step's jobs spinning: woken for
  // each job instead, they would start it late.
  const WorkerPool::Awake awake(*pool_);

  // 1. Kinematic bodies: none of Bullet's saveKinematicState, which takes their velocity from
  //    how far they were put since the last step. They keep the velocity the engine gave them
  //    and stay where they are until the engine moves them after the step, so what they push
  //    or hold moves with them in the same step; Bullet's way leaves a held body a step behind.
  // 2. Bounds, side by side: each object's from where it is, as Bullet's updateSingleAabb
  //    takes them; and each kinematic body's velocity as the step begins, for contacts.
  {
    ProfileScope timed("bounds");
    const int group = GroupItem(objects);
    const int perItem = group > 0 ? group : kObjectsPerItem;
    pool_->Run((objects + perItem - 1) / perItem, [this, objects, perItem](int item, int) {
      PrepareObjects(item * perItem, std::min(objects, (item + 1) * perItem));
    });
    if (travelBroken_.exchange(false, std::memory_order_relaxed)) ForgetApartPairs();
  }
  // 3. The narrow phase's step, as Bullet sets it.
  btDispatcherInfo& dispatch = getDispatchInfo();
  dispatch.m_timeStep = h;
  dispatch.m_stepCount = 0;
  dispatch.m_debugDraw = getDebugDrawer();
  // 4. No continuous collision and no predictive contacts (Bullet's createPredictiveContacts):
  //    Bullet would integrate every body an extra time to sweep for them. Any left are let go.
  releasePredictiveContacts();
  // 5. Broadphase, Bullet's, on one thread: the bounds into it in world order, then its pairs
  //    (through PairFilter).
  {
    ProfileScope timed("broadphase");
    UpdateBroadphase();
    computeOverlappingPairs();
  }
  // 6. Islands of moving bodies joined by enabled constraints or touching bounds, in place of
  //    Bullet's calculateSimulationIslands, whose islands come in an order of its union-find:
  //    what they come from read side by side, then joined on one thread.
  const int threads = impulseSolver_ != nullptr ? pool_->threads() : 1;
  {
    ProfileScope timed("islands");
    const int parts = islands_.Begin(getCollisionObjectArray(), getPairCache()->getOverlappingPairArray(),
                                     m_constraints.size() > 0 ? &m_constraints[0] : nullptr, m_constraints.size());
    pool_->Run(parts, [this](int part, int) { islands_.Read(part); });
    islands_.Build();
    islands_.GroupIslands(impulseSolver_ != nullptr ? islands_.islandCount() / (threads * kGroupsPerThread) : 1);
    const int groups = static_cast<int>(islands_.groups().size());
    bodiesPerGroup_ = groups > 0 ? islands_.bodyCount() / groups : 0;
  }
  // 7. The islands side by side, each on one thread from its narrow phase to its integration:
  //    gravity (Bullet's applyGravity), each body's velocity as the step begins and damping
  //    (Bullet's predictUnconstraintMotion without its predicted transforms), narrow phase
  //    (through NearCallback), solve (in place of Bullet's solveConstraints), angular speed
  //    caps, integration (Bullet's integrateTransforms) and forces cleared (clearForces).
  //    The caps come between solver and integration: capped after the step, one step could
  //    turn a body by whatever the solver asked, and a stiff drive closes its error in one.
  //    The pairs of objects that neither moves get their narrow phase meanwhile.
  //    Timed as one stage: its parts run on the workers.
  getSolverInfo().m_timeStep = h;
  dispatcher_->BeginIslands(threads);
  {
    ProfileScope timed("island steps");
    const int groups = static_cast<int>(islands_.groups().size());
    const auto step = [this, groups](int item, int thread) {
      if (item < groups) {
        StepGroup(item, thread);
      } else {
        StepLoosePairs(thread);
      }
    };
    if (threads > 1) {
      pool_->Run(groups + 1, step);
    } else {
      for (int item = 0; item <= groups; ++item) step(item, 0);
    }
  }
  // 8. The dispatcher's list of manifolds brought up to date, island by island.
  {
    ProfileScope timed("manifolds");
    dispatcher_->EndIslands();
  }
  // 9. None of Bullet's updateActions, updateActivationState, tick callbacks and
  //    synchronizeMotionStates: the engine adds no actions or callbacks, and its bodies never
  //    sleep and have no motion states, so they would change nothing.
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
  assert(!m_applySpeculativeContactRestitution);
  assert(angularSpeedCaps_.size() <= getNumCollisionObjects());
  if (impulseSolver_ != nullptr) assert(ImpulseSolver::Handles(m_solverInfo));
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

void DynamicsWorld::SetThreads(int threads) {
  threads = std::max(threads, 1);
  if (pool_ != nullptr && pool_->threads() == threads) return;
  pool_ = std::make_unique<WorkerPool>(threads);
  threadSolvers_.resize(static_cast<size_t>(threads - 1));
  for (auto& s : threadSolvers_) {
    if (s == nullptr) s = std::make_unique<ImpulseSolver>();
  }
  scratch_.resize(static_cast<size_t>(threads));
  linearDamping_.resize(static_cast<size_t>(threads));
  angularDamping_.resize(static_cast<size_t>(threads));
}

int DynamicsWorld::threads() const { return pool_->threads(); }

int DynamicsWorld::GroupItem(int count) const {
  if (bodiesPerGroup_ < kMinGroupItem) return 0;
  return std::min(bodiesPerGroup_, std::max(kMinGroupItem, count / (pool_->threads() * kItemsPerThread)));
}

ImpulseSolver* DynamicsWorld::SolverFor(int thread) {
  return thread == 0 ? impulseSolver_ : threadSolvers_[static_cast<size_t>(thread) - 1].get();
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

btVector3 DynamicsWorld::VelocityBeforeStep(const btRigidBody& body) const {
  const int i = body.getWorldArrayIndex();
  return i >= 0 && i < velocitiesBeforeStep_.size() ? velocitiesBeforeStep_[i] : btVector3(0, 0, 0);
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
  if (stepping_ == PhysicsStepping::BulletStock) return;  // Bullet keeps the pair and skips it
  btBroadphaseProxy* a = constraint->getRigidBodyA().getBroadphaseHandle();
  btBroadphaseProxy* b = constraint->getRigidBodyB().getBroadphaseHandle();
  if (disableCollisionsBetweenLinkedBodies && a != nullptr && b != nullptr) {
    getPairCache()->removeOverlappingPair(a, b, getDispatcher());
  }
}

void DynamicsWorld::removeConstraint(btTypedConstraint* constraint) {
  btDiscreteDynamicsWorld::removeConstraint(constraint);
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
  NearPair(pair, dispatcher, info, nullptr);
}

void DynamicsWorld::NearPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info,
                             const ObjectTravel* travel) {
  if (!TestAabbAgainstAabb2(pair.m_pProxy0->m_aabbMin, pair.m_pProxy0->m_aabbMax, pair.m_pProxy1->m_aabbMin,
                            pair.m_pProxy1->m_aabbMax)) {
    // Apart: the narrow phase would have dropped these points too.
    if (pair.m_algorithm != nullptr) ReleaseAlgorithm(pair, dispatcher);
    return;
  }
  const bool discrete = info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE;
  // A pair without an algorithm has no points. Surely apart, its algorithm would find none and
  // make an empty manifold; a pair with one touched or nearly did a step ago, and is left to it.
  if (discrete && pair.m_algorithm == nullptr && SurelyApart(pair, dispatcher, travel)) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  if (discrete && pair.m_algorithm != nullptr && !HasPoints(*pair.m_algorithm)) ReleaseAlgorithm(pair, dispatcher);
}

bool DynamicsWorld::HasPoints(btCollisionAlgorithm& algorithm) {
  thread_local btManifoldArray manifolds;  // kept, so a step allocates nothing
  manifolds.resize(0);
  algorithm.getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i) {
    if (manifolds[i]->getNumContacts() > 0) return true;
  }
  return false;
}

// A pair with no points keeps no algorithm: the narrow phase makes a new one, with an empty
// manifold as the old one had, when the two come near again, as Bullet's broadphase drops a
// pair's algorithm when the pair ends. Kept, an algorithm would be read every step from
// memory for nothing: most pairs of a heap are near, few touch.
void DynamicsWorld::ReleaseAlgorithm(btBroadphasePair& pair, btCollisionDispatcher& dispatcher) {
  pair.m_algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
  pair.m_algorithm = nullptr;
}

// Farther apart than the threshold within which the narrow phase keeps a point: the threshold
// a new manifold of the two would get (btCollisionDispatcher::getNewManifold). Found so by a
// margin, the two stay so while they travel less than it between them, and their pair is let
// be that long: in a heap most pairs are a few centimetres apart and their parts move
// millimetres a step.
bool DynamicsWorld::SurelyApart(btBroadphasePair& pair, const btCollisionDispatcher& dispatcher,
                                const ObjectTravel* travel) {
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  double travelled = 0;
  if (travel != nullptr) {
    const int i = a->getWorldArrayIndex();
    const int k = b->getWorldArrayIndex();
    assert(travel->Unmoved(i, *a) && travel->Unmoved(k, *b));
    travelled = (*travel)[i] + (*travel)[k];
    if (travelled < ApartUntil(pair)) return true;
  }
  const btScalar bound = ShapeSeparation::LowerBound(*a, *b) - ShapeSeparation::kSlack;
  if (bound <= 0) return false;
  const btScalar threshold =
      (dispatcher.getDispatcherFlags() & btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD)
          ? btMin(ShapeSeparation::BreakingThreshold(*a->getCollisionShape(), gContactBreakingThreshold),
                  ShapeSeparation::BreakingThreshold(*b->getCollisionShape(), gContactBreakingThreshold))
          : gContactBreakingThreshold;
  if (!(bound > threshold)) return false;
  if (travel != nullptr) SetApartUntil(pair, travelled + static_cast<double>(bound - threshold));
  return true;
}

// In the pair's int-sized spare field as a float, rounded down so the pair is tested again no
// later than it must be. (Copied bytewise: the browser build's library has no std::bit_cast.)
double DynamicsWorld::ApartUntil(const btBroadphasePair& pair) {
  float until;
  std::memcpy(&until, &pair.m_internalTmpValue, sizeof until);
  return static_cast<double>(until);
}

void DynamicsWorld::SetApartUntil(btBroadphasePair& pair, double travel) {
  static_assert(sizeof(pair.m_internalTmpValue) == sizeof(float));
  float until = static_cast<float>(travel);
  if (static_cast<double>(until) > travel) until = std::nextafter(until, -std::numeric_limits<float>::infinity());
  std::memcpy(&pair.m_internalTmpValue, &until, sizeof until);
}

void DynamicsWorld::ForgetApartPairs() {
  btBroadphasePairArray& pairs = getPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) pairs[i].m_internalTmpValue = 0;
}

// Bullet's updateSingleAabb up to the broadphase, which only one thread may change.
void DynamicsWorld::PrepareObjects(int first, int end) {
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  for (int i = first; i < end; ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    if (!travel_.Measure(i, *o)) travelBroken_.store(true, std::memory_order_relaxed);
    if (m_forceUpdateAllAabbs || o->isActive()) {
      Bounds& b = bounds_[static_cast<size_t>(i)];
      o->getCollisionShape()->getAabb(o->getWorldTransform(), b.min, b.max);
      b.min -= threshold;
      b.max += threshold;
      boundsSet_[static_cast<size_t>(i)] = 1;
    }
    // A kinematic body takes no force: Bullet clears what it was given after the step, here
    // before it.
    if (btRigidBody* body = btRigidBody::upcast(o); body != nullptr && body->isKinematicObject()) {
      velocitiesBeforeStep_[i] = body->getLinearVelocity();
      body->clearForces();
    }
  }
}

// The update is one thread's walk through every object, its proxy and the proxy's leaf, each
// last written on whichever thread stepped the object: fetched one after another they cost a
// wait each (most of the stage on four threads).
void DynamicsWorld::FetchAhead(int i, int objects) const {
  if (i + kObjectAhead < objects) __builtin_prefetch(&(m_collisionObjects[i + kObjectAhead]->*CollisionObjectFields::kHandle));
  if (i + kProxyAhead < objects) {
    const auto* proxy = static_cast<const btDbvtProxy*>(m_collisionObjects[i + kProxyAhead]->getBroadphaseHandle());
    if (proxy != nullptr) {
      __builtin_prefetch(proxy);
      __builtin_prefetch(&proxy->links);
    }
  }
  if (i + kLeafAhead < objects) {
    const auto* proxy = static_cast<const btDbvtProxy*>(m_collisionObjects[i + kLeafAhead]->getBroadphaseHandle());
    if (proxy != nullptr) __builtin_prefetch(proxy->leaf);
  }
}

void DynamicsWorld::UpdateBroadphase() {
  btBroadphaseInterface* broadphase = getBroadphase();
  const int objects = getNumCollisionObjects();
  for (int i = 0; i < objects; ++i) {
    if (dbvt_ != nullptr) FetchAhead(i, objects);
    if (!boundsSet_[static_cast<size_t>(i)]) continue;
    btCollisionObject* o = m_collisionObjects[i];
    const Bounds& b = bounds_[static_cast<size_t>(i)];
    // Moving objects should be moderately sized: as Bullet, one that is not leaves the step.
    if (o->isStaticObject() || (b.max - b.min).length2() < btScalar(1e12)) {
      if (dbvt_ == nullptr || !SetAabbWithinLeaf(*static_cast<btDbvtProxy*>(o->getBroadphaseHandle()), b)) {
        broadphase->setAabb(o->getBroadphaseHandle(), b.min, b.max, m_dispatcher1);
      }
    } else {
      o->setActivationState(DISABLE_SIMULATION);
    }
  }
}

// btDbvtBroadphase::setAabb for a proxy of the dynamic tree whose leaf (its bounds loosened by
// a margin) still holds the new bounds, as a body's mostly does: Bullet then leaves the tree as
// it is and seeks no pairs, and only counts the call, sets the proxy's bounds and moves it to
// the head of the current stage's list. The same steps here, without the arithmetic Bullet
// does first for a leaf that has to move: most of the stage's instructions. False for any
// other proxy, which Bullet's setAabb takes.
bool DynamicsWorld::SetAabbWithinLeaf(btDbvtProxy& proxy, const Bounds& b) {
  if (proxy.stage == btDbvtBroadphase::STAGECOUNT) return false;
  const btDbvtVolume box = btDbvtVolume::FromMM(b.min, b.max);
  if (!Intersect(proxy.leaf->volume, box) || !proxy.leaf->volume.Contain(box)) return false;
  btDbvtBroadphase& tree = *dbvt_;
  ++tree.m_updates_call;
  // Bullet's listremove, then its listappend.
  btDbvtProxy*& from = tree.m_stageRoots[proxy.stage];
  if (proxy.links[0] != nullptr) {
    proxy.links[0]->links[1] = proxy.links[1];
  } else {
    from = proxy.links[1];
  }
  if (proxy.links[1] != nullptr) proxy.links[1]->links[0] = proxy.links[0];
  proxy.m_aabbMin = b.min;
  proxy.m_aabbMax = b.max;
  proxy.stage = tree.m_stageCurrent;
  btDbvtProxy*& to = tree.m_stageRoots[tree.m_stageCurrent];
  proxy.links[0] = nullptr;
  proxy.links[1] = to;
  if (to != nullptr) to->links[0] = &proxy;
  to = &proxy;
  return true;
}

void DynamicsWorld::StepGroup(int group, int thread) {
  const IslandBuilder::Group& g = islands_.groups()[static_cast<size_t>(group)];
  Scratch& scratch = scratch_[static_cast<size_t>(thread)];
  for (int k = 0; k < g.count; ++k) PrepareBodies(islands_.island(g.islands[static_cast<size_t>(k)]), thread);
  for (int k = 0; k < g.count; ++k) {
    const int index = g.islands[static_cast<size_t>(k)];
    const IslandBuilder::Island& island = islands_.island(index);
    {
      CollisionDispatcher::IslandScope scope(*dispatcher_, thread, index);
      RunNarrowPhase(islands_.pairs(island), island.pairCount);
    }
    GatherManifolds(island, scratch.manifolds[k], scratch.pairManifolds);
  }
  Solve(g, thread);
  for (int k = 0; k < g.count; ++k) Integrate(islands_.island(g.islands[static_cast<size_t>(k)]), stepLength_);
}

void DynamicsWorld::StepLoosePairs(int thread) {
  CollisionDispatcher::IslandScope scope(*dispatcher_, thread, islands_.islandCount());
  RunNarrowPhase(islands_.loosePairs(), islands_.loosePairCount());
}

void DynamicsWorld::PrepareBodies(const IslandBuilder::Island& island, int thread) {
  DampingFactor& linear = linearDamping_[static_cast<size_t>(thread)];
  DampingFactor& angular = angularDamping_[static_cast<size_t>(thread)];
  const btScalar h = stepLength_;
  btRigidBody* const* bodies = islands_.bodies(island);
  for (int i = 0; i < island.bodyCount; ++i) {
    btRigidBody* b = bodies[i];
    if (b->isActive()) b->applyGravity();
    velocitiesBeforeStep_[b->getWorldArrayIndex()] = b->getLinearVelocity();
    // btRigidBody::applyDamping, with its powers looked up: nearly every body has the same
    // damping, and powf for each of them was a tenth of this pass. (The engine never turns on
    // Bullet's additional damping.)
    b->setLinearVelocity(b->getLinearVelocity() * linear.Factor(b->getLinearDamping(), h));
    b->setAngularVelocity(b->getAngularVelocity() * angular.Factor(b->getAngularDamping(), h));
    b->setInterpolationWorldTransform(b->getWorldTransform());
  }
}

// An island's pairs lie scattered in the pair cache, their proxies and objects elsewhere again,
// and a pair's test is short: each load waited for the last. Fetched a few pairs ahead, link by
// link, the loads of several pairs overlap.
void DynamicsWorld::RunNarrowPhase(btBroadphasePair* const* pairs, int count) {
  constexpr int kPairAhead = 8;
  constexpr int kProxiesAhead = 4;
  constexpr int kObjectsAhead = 2;
  for (int i = 0; i < count; ++i) {
    if (i + kPairAhead < count) __builtin_prefetch(pairs[i + kPairAhead]);
    if (i + kProxiesAhead < count) {
      const btBroadphasePair& ahead = *pairs[i + kProxiesAhead];
      __builtin_prefetch(ahead.m_pProxy0);
      __builtin_prefetch(ahead.m_pProxy1);
    }
    if (i + kObjectsAhead < count) {
      const btBroadphasePair& ahead = *pairs[i + kObjectsAhead];
      __builtin_prefetch(ahead.m_pProxy0->m_clientObject);
      __builtin_prefetch(ahead.m_pProxy1->m_clientObject);
      if (ahead.m_algorithm != nullptr) __builtin_prefetch(ahead.m_algorithm);
    }
    NearPair(*pairs[i], *dispatcher_, getDispatchInfo(), &travel_);
  }
}

// The manifolds Bullet's island manager would hand the island's solver: those with points
// between objects that respond to contacts.
void DynamicsWorld::GatherManifolds(const IslandBuilder::Island& island, std::vector<btPersistentManifold*>& out,
                                    btManifoldArray& scratch) {
  out.clear();
  btBroadphasePair* const* pairs = islands_.pairs(island);
  for (int i = 0; i < island.pairCount; ++i) {
    btCollisionAlgorithm* algorithm = pairs[i]->m_algorithm;
    if (algorithm == nullptr) continue;
    scratch.resize(0);
    algorithm->getAllContactManifolds(scratch);
    for (int k = 0; k < scratch.size(); ++k) {
      btPersistentManifold* m = scratch[k];
      if (m->getNumContacts() > 0 && dispatcher_->needsResponse(m->getBody0(), m->getBody1())) out.push_back(m);
    }
  }
}

void DynamicsWorld::Solve(const IslandBuilder::Group& group, int thread) {
  Scratch& scratch = scratch_[static_cast<size_t>(thread)];
  ImpulseSolver::Island lanes[ImpulseSolver::kLanes];
  for (int k = 0; k < group.count; ++k) {
    const IslandBuilder::Island& island = islands_.island(group.islands[static_cast<size_t>(k)]);
    const std::vector<btPersistentManifold*>& manifolds = scratch.manifolds[k];
    if (impulseSolver_ == nullptr) {
      // Bullet's solver takes collision objects and arrays it may write.
      scratch.objects.assign(islands_.bodies(island), islands_.bodies(island) + island.bodyCount);
      m_constraintSolver->solveGroup(scratch.objects.data(), island.bodyCount,
                                     const_cast<btPersistentManifold**>(manifolds.data()),
                                     static_cast<int>(manifolds.size()),
                                     const_cast<btTypedConstraint**>(islands_.constraints(island)),
                                     island.constraintCount, getSolverInfo(), m_debugDrawer, m_dispatcher1);
      continue;
    }
    lanes[k].bodies = islands_.bodies(island);
    lanes[k].bodyCount = island.bodyCount;
    lanes[k].constraints = islands_.constraints(island);
    lanes[k].constraintCount = island.constraintCount;
    lanes[k].manifolds = manifolds.data();
    lanes[k].manifoldCount = static_cast<int>(manifolds.size());
  }
  if (impulseSolver_ != nullptr) SolverFor(thread)->SolveIslands(lanes, group.count, getSolverInfo());
}

void DynamicsWorld::Integrate(const IslandBuilder::Island& island, btScalar h) {
  btRigidBody* const* bodies = islands_.bodies(island);
  for (int i = 0; i < island.bodyCount; ++i) {
    btRigidBody* b = bodies[i];
    const int index = b->getWorldArrayIndex();
    const btScalar cap = index < angularSpeedCaps_.size() ? angularSpeedCaps_[index] : kNoCap;
    if (cap >= 0) {  // a negative or NaN cap: none
      const btVector3 w = b->getAngularVelocity();
      const btScalar s2 = w.length2();
      if (s2 > cap * cap) b->setAngularVelocity(w * (cap / btSqrt(s2)));
    }
    b->setHitFraction(1.f);
    assert(!b->isStaticOrKinematicObject());  // islands hold moving bodies only
    if (b->isActive()) IntegrateMovingBody(*b, h);
    b->clearForces();
  }
}

}  // namespace tumble
