#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/core/GameObject.h"
#include "platform/core/LayerMask.h"
#include "platform/core/ProfileScope.h"
#include "platform/core/Scene.h"
#include "platform/core/WorkerPool.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/CollisionDispatcher.h"
#include "platform/physics/CollisionObjectOwner.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/ContactTracker.h"
#include "platform/physics/DriveConstraint.h"
#include "platform/physics/DynamicsWorld.h"
#include "platform/physics/ImpulseSolver.h"
#include "platform/physics/Joint.h"
#include "platform/physics/LayerCollisionFilter.h"
#include "platform/physics/Rigidbody.h"
#include "platform/sceneio/ProjectSettings.h"

namespace tumble {

namespace {

constexpr int kMinSolverIterations = 10;
// The write-back goes to the workers in items of whole trees of at least this many bodies (a
// ragdoll is one tree), and only when there are two items or more: a few bodies cost less
// than waking a thread. Where the world's groups of islands are larger, an item has a group's
// worth (DynamicsWorld::GroupItem).
constexpr uint32_t kBodiesPerItem = 32;
// The colliders' checks and the joints' preparation go to the workers in runs of this many,
// when there are two runs or more; or, with items of a group's bodies, in runs of as many as
// go with an item's bodies on the average.
constexpr size_t kCollidersPerItem = 64;
constexpr size_t kJointsPerItem = 64;
constexpr size_t kMinPerItem = 16;
// How far ahead the passes over the bodies fetch them: their own lines, then what those point to.
constexpr size_t kOwnAhead = 8;
constexpr size_t kLinkedAhead = 4;
// The share of a joint's position error corrected in one step: the value the ragdolls were
// tuned and measured at (Bullet's own default of 0.2 lets a chain drift further).
constexpr btScalar kJointErp = btScalar(0.5);

// Every world alive, in the order they were made.
std::vector<PhysicsWorld*>& Made() {
  static std::vector<PhysicsWorld*> worlds;
  return worlds;
}

bool InMask(int layerMask, int layer) {
  return layer >= 0 && layer < LayerMask::kCount && (static_cast<unsigned>(layerMask) >> layer & 1u) != 0;
}

// Fetches a component a few places ahead in a per-step pass (bytes: enough for the largest
// collider or joint type).
template <class T>
void PrefetchAhead(const std::vector<T*>& list, size_t i, size_t bytes) {
  constexpr size_t kAhead = 8;
  if (i + kAhead >= list.size()) return;
  const char* p = reinterpret_cast<const char*>(list[i + kAhead]);
  for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(p + offset);
}

// A box set down on a plane gets contacts under its corners from the first step, as it does on
// a box: found one a step, it tips onto the first before the others hold it, and a ragdoll's
// feet wobble it off balance.
std::unique_ptr<btCollisionConfiguration> MakeCollisionConfiguration() {
  auto configuration = std::make_unique<btDefaultCollisionConfiguration>();
  configuration->setPlaneConvexMultipointIterations();
  return configuration;
}

template <class T>
void EraseOne(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

// The nearest hit on a collider whose layer is in the mask; triggers are never hit.
struct NearestHit : btCollisionWorld::RayResultCallback {
  int layerMask = 0;
  Collider* collider = nullptr;
  btVector3 normal;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = CollisionObjectOwner::ColliderOf(*r.m_collisionObject, child);
    if (c == nullptr || c->isTrigger || !InMask(layerMask, c->gameObject().layer)) return m_closestHitFraction;
    if (r.m_hitFraction >= m_closestHitFraction && m_collisionObject != nullptr) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

}  // namespace

// The passes over thousands of bodies are bound by memory latency, not by their arithmetic:
// each fetches the bodies a few places ahead.
template <class Fn>
void PhysicsWorld::ForEachBody(Fn fn) {
  const size_t n = bodies_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kOwnAhead < n) bodies_[i + kOwnAhead]->PrefetchOwn();
    if (i + kLinkedAhead < n) bodies_[i + kLinkedAhead]->PrefetchLinked();
    fn(*bodies_[i]);
  }
}

PhysicsWorld* PhysicsWorld::Newest() {
  PhysicsWorld* found = nullptr;
  for (PhysicsWorld* w : Made()) {
    if (found == nullptr || w->scene().serial() > found->scene().serial()) found = w;
  }
  return found;
}

PhysicsWorld::PhysicsWorld(Scene& scene)
    : scene_(scene),
      configuration_(MakeCollisionConfiguration()),
      dispatcher_(std::make_unique<CollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<ImpulseSolver>()),
      world_(std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), configuration_.get())),
      filter_(std::make_unique<LayerCollisionFilter>()),
      contacts_(std::make_unique<ContactTracker>()) {
  world_->SetCollisionFilter(filter_.get());
  // Static colliders update their bounds themselves when they move.
  world_->setForceUpdateAllAabbs(false);
  const ProjectSettings& settings = ProjectSettings::Current();
  world_->setGravity(ToBullet(settings.gravity));
  btContactSolverInfo& info = world_->getSolverInfo();
  info.m_numIterations = std::max(kMinSolverIterations, settings.solverIterations);
  info.m_erp = kJointErp;
  Made().push_back(this);
  world_->SetThreads(settings.physicsThreads > 0 ? settings.physicsThreads : WorkerPool::DefaultThreads());
}

PhysicsWorld::~PhysicsWorld() {
  Made().erase(std::remove(Made().begin(), Made().end(), this), Made().end());
  // Components still registered belong to objects another scene took over (DontDestroyOnLoad):
  // they leave this world and join their scene's.
  std::vector<Joint*> joints = joints_;
  std::vector<Collider*> colliders = colliders_;
  std::vector<Rigidbody*> bodies = bodies_;
  for (Joint* j : joints) Remove(*j);
  for (Collider* c : colliders) Remove(*c);
  for (Rigidbody* b : bodies) Remove(*b);
  retired_.clear();
  for (Rigidbody* b : bodies) {
    if (&b->scene() != &scene_) b->scene().System<PhysicsWorld>().Add(*b);
  }
  for (Collider* c : colliders) {
    if (&c->scene() != &scene_) c->scene().System<PhysicsWorld>().Add(*c);
  }
  for (Joint* j : joints) {
    if (&j->scene() != &scene_) j->scene().System<PhysicsWorld>().Add(*j);
  }
  contacts_.reset();
  world_.reset();
  filter_.reset();
}

btDiscreteDynamicsWorld& PhysicsWorld::bulletWorld() { return *world_; }

void PhysicsWorld::SetStepping(PhysicsStepping stepping) { world_->SetStepping(stepping); }

void PhysicsWorld::SetThreads(int threads) { world_->SetThreads(threads); }

int PhysicsWorld::threads() const { return world_->threads(); }

Vector3 PhysicsWorld::gravity() const { return FromBullet(world_->getGravity()); }

void PhysicsWorld::SetGravity(const Vector3& g) {
  world_->setGravity(ToBullet(g));
  for (Rigidbody* b : bodies_) {
    if (b->built() && b->useGravity) b->body_->setGravity(ToBullet(g));
  }
}

void PhysicsWorld::Retire(ShapeStore::Handle shape) {
  if (shape != nullptr) retired_.push_back(std::move(shape));
}

void PhysicsWorld::Add(Rigidbody& body) {
  body.world_ = this;
  bodies_.push_back(&body);
  bodiesUnsorted_ = true;
  QueueBuild(body);
  RequeueCollidersBelow(body);
}

void PhysicsWorld::Remove(Rigidbody& body) {
  body.Release();
  for (Collider* c : body.colliders_) {
    c->Release();
    QueueBuild(*c);  // it moves to a body further up, or becomes static
  }
  body.colliders_.clear();
  EraseOne(bodies_, &body);
  bodiesUnsorted_ = true;  // bodies below it find another parent body
  if (body.pending_) EraseOne(pendingBodies_, &body);
  body.pending_ = false;
  body.world_ = nullptr;
}

void PhysicsWorld::Add(Collider& collider) {
  collider.world_ = this;
  ++collider.registration_;
  colliders_.push_back(&collider);
  QueueBuild(collider);
}

void PhysicsWorld::Remove(Collider& collider) {
  if (Rigidbody* body = collider.body_) {
    EraseOne(body->colliders_, &collider);
    std::replace(body->solids_.begin(), body->solids_.end(), &collider, static_cast<Collider*>(nullptr));
    QueueBuild(*body);
  }
  collider.Release();
  EraseOne(colliders_, &collider);
  if (collider.pending_) EraseOne(pendingColliders_, &collider);
  collider.pending_ = false;
  collider.world_ = nullptr;
}

void PhysicsWorld::Add(Joint& joint) {
  joint.world_ = this;
  joints_.push_back(&joint);
  QueueBuild(joint);
}

void PhysicsWorld::Remove(Joint& joint) {
  joint.Release();
  EraseOne(joints_, &joint);
  if (joint.pending_) EraseOne(pendingJoints_, &joint);
  EraseOne(broken_, &joint);
  joint.pending_ = false;
  joint.world_ = nullptr;
}

void PhysicsWorld::QueueBuild(Collider& collider) {
  if (collider.pending_ || collider.world_ != this) return;
  collider.pending_ = true;
  pendingColliders_.push_back(&collider);
}

void PhysicsWorld::QueueBuild(Rigidbody& body) {
  if (body.pending_ || body.world_ != this) return;
  body.pending_ = true;
  pendingBodies_.push_back(&body);
}

void PhysicsWorld::QueueBuild(Joint& joint) {
  if (joint.pending_ || joint.world_ != this) return;
  joint.pending_ = true;
  pendingJoints_.push_back(&joint);
}

void PhysicsWorld::OnParentChanged(GameObject& object) {
  bodiesUnsorted_ = true;
  for (Collider* c : object.GetComponentsInChildren<Collider>(true)) QueueBuild(*c);
}

void PhysicsWorld::RequeueCollidersBelow(Rigidbody& body) {
  for (Collider* c : body.gameObject().GetComponentsInChildren<Collider>(true)) QueueBuild(*c);
}

void PhysicsWorld::ReleaseJointsOf(Rigidbody& body) {
  const std::vector<Joint*> joints = body.joints_;
  for (Joint* j : joints) {
    j->Release();
    QueueBuild(*j);
  }
}

void PhysicsWorld::BuildPending() {
  if (bodiesUnsorted_) SortBodies();
  if (pendingColliders_.empty() && pendingBodies_.empty()) return;
  // All at once: side tables grown while the objects are made would scatter them in memory.
  const size_t pending = pendingColliders_.size() + pendingBodies_.size();
  world_->ReserveObjects(world_->getNumCollisionObjects() + static_cast<int>(pending));
  for (Collider* c : pendingColliders_) {
    c->pending_ = false;
    Rigidbody* body = c->FindBody();
    if (c->shape_ != nullptr && body == c->body_ && !c->EditedSinceBuild()) continue;
    if (Rigidbody* old = c->body_) {
      EraseOne(old->colliders_, c);
      QueueBuild(*old);
    }
    c->Release();
    c->Build(*this, body);
    if (body != nullptr) {
      body->colliders_.push_back(c);
      QueueBuild(*body);
    }
  }
  pendingColliders_.clear();
  for (Rigidbody* b : pendingBodies_) {
    b->pending_ = false;
    b->Build(*this);
  }
  pendingBodies_.clear();
  retired_.clear();
  if (bodiesUnsorted_) SortBodies();
}

void PhysicsWorld::BuildPendingJoints() {
  if (pendingJoints_.empty()) return;
  // Joints still waiting for a body stay in the list.
  waitingJoints_.clear();
  for (Joint* j : pendingJoints_) {
    j->pending_ = false;
    if (!j->Build(*this)) waitingJoints_.push_back(j);
  }
  pendingJoints_.clear();
  for (Joint* j : waitingJoints_) QueueBuild(*j);
}

// Reads the collider only, so runs of colliders may be looked at side by side.
bool PhysicsWorld::ToCheck(const Collider& c) {
  if (c.pending_) return false;
  return c.EditedSinceBuild() || (c.belowBody_ && c.body_ != nullptr && c.PlacementToCheck());
}

void PhysicsWorld::Check(Collider& c) {
  if (c.EditedSinceBuild()) {
    QueueBuild(c);
  } else {
    c.CheckPlacementOnBody();
  }
}

void PhysicsWorld::CheckColliders() {
  const size_t items = Runs(colliders_.size(), kCollidersPerItem, collidersPerItem_);
  if (items == 0) {
    colliderCheckItems_ = 0;
    for (size_t i = 0; i < colliders_.size(); ++i) {
      PrefetchAhead(colliders_, i, sizeof(CapsuleCollider));
      if (ToCheck(*colliders_[i])) Check(*colliders_[i]);
    }
    return;
  }
  if (collidersLeft_.size() < items) collidersLeft_.resize(items);
  colliderCheckItems_ = static_cast<int>(items);
  world_->pool().Run(colliderCheckItems_, [this](int item, int) { CheckColliderRun(item); });
  for (size_t item = 0; item < items; ++item) {
    for (Collider* c : collidersLeft_[item]) Check(*c);
  }
}

void PhysicsWorld::CheckColliderRun(int item) {
  std::vector<Collider*>& left = collidersLeft_[static_cast<size_t>(item)];
  left.clear();
  const size_t end = std::min(colliders_.size(), (static_cast<size_t>(item) + 1) * collidersPerItem_);
  for (size_t i = static_cast<size_t>(item) * collidersPerItem_; i < end; ++i) {
    PrefetchAhead(colliders_, i, sizeof(CapsuleCollider));
    if (ToCheck(*colliders_[i])) left.push_back(colliders_[i]);
  }
}

void PhysicsWorld::SortBodies() {
  for (Rigidbody* b : bodies_) {
    b->placed_ = false;
    b->parentBody_ = nullptr;
    for (Transform* t = b->transform().parent(); t != nullptr && b->parentBody_ == nullptr; t = t->parent()) {
      for (const auto& c : t->gameObject().components()) {
        auto* above = dynamic_cast<Rigidbody*>(c.get());
        if (above != nullptr && above->world_ == this) {
          b->parentBody_ = above;
          break;
        }
      }
    }
  }
  // Parents go before their children, and otherwise the order stays: the order the bodies
  // were made in, which is the order their memory lies in, so the per-step passes walk it
  // front to back.
  sortedBodies_.clear();
  for (Rigidbody* b : bodies_) PlaceAfterParents(*b);
  bodies_.swap(sortedBodies_);
  bodiesUnsorted_ = false;
  GroupTrees();
}

void PhysicsWorld::GroupTrees() {
  treeOrder_.clear();
  treeEnds_.clear();
  itemEnds_.clear();
  if (bodies_.size() < 2 * kBodiesPerItem) return;
  // Parents come first, so a body's topmost body has its tree already.
  uint32_t trees = 0;
  for (Rigidbody* b : bodies_) {
    b->tree_ = b->parentBody_ != nullptr ? b->parentBody_->tree_ : trees++;
    // Two bodies on one object write one transform, in two trees: they stay in the plain loop.
    for (const auto& c : b->gameObject().components()) {
      auto* other = dynamic_cast<Rigidbody*>(c.get());
      if (other != nullptr && other != b && other->world_ == this) return;
    }
  }
  std::vector<uint32_t> next(trees + 1, 0);
  for (Rigidbody* b : bodies_) ++next[b->tree_ + 1];
  for (uint32_t t = 0; t < trees; ++t) next[t + 1] += next[t];
  treeOrder_.resize(bodies_.size());
  for (uint32_t i = 0; i < bodies_.size(); ++i) treeOrder_[next[bodies_[i]->tree_]++] = i;
  treeEnds_.assign(next.begin(), next.end() - 1);  // each tree's cursor stopped at its end
  deferredFrom_.assign(trees, 0);
  CutItems();
}

uint32_t PhysicsWorld::ItemBodies() const {
  const int group = world_->GroupItem(static_cast<int>(bodies_.size()));
  return group > 0 ? static_cast<uint32_t>(group) : kBodiesPerItem;
}

void PhysicsWorld::CutItems() {
  itemBodies_ = ItemBodies();
  itemEnds_.clear();
  uint32_t itemBegin = 0;
  const auto trees = static_cast<uint32_t>(treeEnds_.size());
  for (uint32_t t = 0; t < trees; ++t) {
    if (treeEnds_[t] - itemBegin >= itemBodies_ || t + 1 == trees) {
      itemEnds_.push_back(t + 1);
      itemBegin = treeEnds_[t];
    }
  }
  if (itemEnds_.size() < 2) itemEnds_.clear();
}

size_t PhysicsWorld::Runs(size_t count, size_t fallback, size_t& perItem) const {
  perItem = fallback;
  if (!itemEnds_.empty() && itemBodies_ == static_cast<uint32_t>(world_->bodiesPerGroup())) {
    perItem = std::max(kMinPerItem, count * itemBodies_ / bodies_.size());
  }
  const size_t runs = (count + perItem - 1) / perItem;
  return runs < 2 || world_->pool().threads() == 1 ? 0 : runs;
}

bool PhysicsWorld::TreesApart() {
  return !itemEnds_.empty() && world_->pool().threads() > 1 && !bodiesUnsorted_;
}

void PhysicsWorld::PrepareBodies(float h) {
  if (!treeEnds_.empty() && ItemBodies() != itemBodies_) CutItems();
  if (!TreesApart()) {
    prepareBodyItems_ = 0;
    ForEachBody([h](Rigidbody& b) { b.PrepareStep(h); });
    return;
  }
  prepareBodyItems_ = static_cast<int>(itemEnds_.size());
  world_->pool().Run(prepareBodyItems_, [this, h](int item, int) {
    RunTrees(item, [this, h](Rigidbody& b) {
      const bool alone = b.PrepareStepAlone(h);
      if (b.owesLog()) logsOwed_.store(true, std::memory_order_relaxed);
      return alone;
    });
  });
  GatherDeferred();
  if (logsOwed_.exchange(false, std::memory_order_relaxed)) {
    // Lines owed by bodies that were prepared go between those of the bodies left, in order.
    for (uint32_t i = 0; i < bodies_.size(); ++i) {
      if (bodies_[i]->owesLog()) deferred_.push_back(i);
    }
    std::sort(deferred_.begin(), deferred_.end());
  }
  for (uint32_t i : deferred_) {
    Rigidbody& b = *bodies_[i];
    if (b.owesLog()) {
      b.WriteOwedLog();
    } else {
      b.PrepareStep(h);
    }
  }
}

void PhysicsWorld::WriteBackBodies() {
  if (!TreesApart()) {
    writeBackItems_ = 0;
    ForEachBody([](Rigidbody& b) { b.WriteBack(); });
    return;
  }
  writeBackItems_ = static_cast<int>(itemEnds_.size());
  world_->pool().Run(writeBackItems_, [this](int item, int) {
    RunTrees(item, [](Rigidbody& b) { return b.WriteBackAlone(); });
  });
  // The rest of a tree from a body that could not write alone: its children read its pose.
  GatherDeferred();
  for (uint32_t i : deferred_) bodies_[i]->WriteBack();
}

template <class Alone>
void PhysicsWorld::RunTrees(int item, Alone alone) {
  const uint32_t firstTree = item == 0 ? 0 : itemEnds_[static_cast<size_t>(item) - 1];
  const uint32_t endTree = itemEnds_[static_cast<size_t>(item)];
  const uint32_t end = treeEnds_[endTree - 1];
  uint32_t tree = firstTree;
  uint32_t deferredFrom = treeEnds_[tree];
  for (uint32_t k = firstTree == 0 ? 0 : treeEnds_[firstTree - 1]; k < end; ++k) {
    if (k == treeEnds_[tree]) {
      deferredFrom_[tree] = deferredFrom;
      deferredFrom = treeEnds_[++tree];
    }
    if (k + kOwnAhead < end) bodies_[treeOrder_[k + kOwnAhead]]->PrefetchOwn();
    if (k + kLinkedAhead < end) bodies_[treeOrder_[k + kLinkedAhead]]->PrefetchLinked();
    if (deferredFrom == treeEnds_[tree] && !alone(*bodies_[treeOrder_[k]])) deferredFrom = k;
  }
  deferredFrom_[tree] = deferredFrom;
}

void PhysicsWorld::GatherDeferred() {
  deferred_.clear();
  for (size_t t = 0; t < treeEnds_.size(); ++t) {
    for (uint32_t k = deferredFrom_[t]; k < treeEnds_[t]; ++k) deferred_.push_back(treeOrder_[k]);
  }
  std::sort(deferred_.begin(), deferred_.end());
}

void PhysicsWorld::PrepareJoints() {
  const size_t items = Runs(joints_.size(), kJointsPerItem, jointsPerItem_);
  if (items == 0) {
    prepareJointItems_ = 0;
    for (size_t i = 0; i < joints_.size(); ++i) {
      PrefetchAhead(joints_, i, sizeof(ConfigurableJoint));
      if (joints_[i]->constraint_ != nullptr) joints_[i]->PrepareStep();
    }
    return;
  }
  if (jointsLeft_.size() < items) jointsLeft_.resize(items);
  prepareJointItems_ = static_cast<int>(items);
  world_->pool().Run(prepareJointItems_, [this](int item, int) { PrepareJointRun(item); });
  for (size_t item = 0; item < items; ++item) {
    JointsLeft& left = jointsLeft_[item];
    for (Joint* j : left.remade) j->PrepareStep();
    breakable_.insert(breakable_.end(), left.breakable.begin(), left.breakable.end());
  }
}

void PhysicsWorld::PrepareJointRun(int item) {
  JointsLeft& left = jointsLeft_[static_cast<size_t>(item)];
  left.remade.clear();
  left.breakable.clear();
  const size_t end = std::min(joints_.size(), (static_cast<size_t>(item) + 1) * jointsPerItem_);
  for (size_t i = static_cast<size_t>(item) * jointsPerItem_; i < end; ++i) {
    PrefetchAhead(joints_, i, sizeof(ConfigurableJoint));
    Joint& j = *joints_[i];
    if (j.constraint_ == nullptr) continue;
    if (!j.PrepareStepAlone()) {
      left.remade.push_back(&j);
    } else if (j.Breakable()) {
      left.breakable.push_back(&j);
    }
  }
}

void PhysicsWorld::PlaceAfterParents(Rigidbody& body) {
  if (body.placed_) return;
  body.placed_ = true;
  if (body.parentBody_ != nullptr) PlaceAfterParents(*body.parentBody_);
  sortedBodies_.push_back(&body);
}

void PhysicsWorld::Simulate(float h) {
  // The workers wait through the whole step spinning, woken now: the colliders' checks are
  // its first job.
  const WorkerPool::Awake awake(world_->pool());
  {
    ProfileScope timed("components in");
    CheckColliders();
    BuildPending();
    PrepareBodies(h);
    PrepareJoints();
    BuildPendingJoints();
    for (Collider* c : freeColliders_) c->SyncPose();
  }

  world_->Step(h);

  ProfileScope timed("components out");
  WriteBackBodies();
  CheckJointBreaks();
  contacts_->Collect(*dispatcher_, *world_);
}

void PhysicsWorld::AfterSimulate() { contacts_->Dispatch(); }

void PhysicsWorld::CheckJointBreaks() {
  for (Joint* j : breakable_) {
    if (j->Overloaded()) broken_.push_back(j);
  }
  breakable_.clear();
  for (Joint* j : broken_) {
    j->Release();
    j->broken_ = true;
    scene_.Destroy(*j);
  }
  broken_.clear();
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                           RaycastHit* hit) {
  const Vector3 dir = Vector3::Normalize(direction);
  if (dir.sqrMagnitude() == 0.0f || !(maxDistance > 0.0f)) return false;
  const float length = std::min(maxDistance, kMaxRayLength);
  BuildPending();
  const btVector3 from = ToBullet(origin);
  const btVector3 to = ToBullet(origin + dir * length);
  NearestHit result;
  result.layerMask = layerMask;
  world_->rayTest(from, to, result);
  if (!result.hasHit()) return false;
  if (hit != nullptr) {
    hit->distance = result.m_closestHitFraction * length;
    hit->point = origin + dir * hit->distance;
    hit->normal = FromBullet(result.normal.normalized());
    hit->collider = result.collider;
    hit->rigidbody = result.collider->body_;
    hit->transform = &result.collider->transform();
  }
  return true;
}

}  // namespace tumble
