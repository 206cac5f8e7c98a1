/*
 * Extends Bullet's dispatcher so that several threads can make and release contact manifolds at
 * once. The memory pools are guarded by one mutex, while changes to the shared manifold list are
 * noted per thread and applied later on one thread. The order is BeginIslands, then an IslandScope
 * around each island's work on its thread, then EndIslands once all scopes have closed. Outside a
 * scope, getNewManifold and releaseManifold change the list at once.
 */
#include "platform/physics/CollisionDispatcher.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <utility>

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionDispatch/btCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btPoolAllocator.h>

#include "platform/physics/CapsuleBoxCollisionAlgorithm.h"

namespace tumble {

// Null means this thread is in no island scope; both manifold methods choose between noting and
// acting at once by it.
thread_local std::vector<CollisionDispatcher::Note>* CollisionDispatcher::notes_ = nullptr;
thread_local int CollisionDispatcher::island_ = -1;

CollisionDispatcher::CollisionDispatcher(btCollisionConfiguration* configuration)
    : btCollisionDispatcher(configuration) {
  CapsuleBoxCollisionAlgorithm::Register(*this);
}

CollisionDispatcher::~CollisionDispatcher() = default;

// Puts the configuration's own functions back for both orders of the pair, undoing what the
// constructor registered.
void CollisionDispatcher::UseBulletCapsuleBox() {
  for (auto [first, second] : {std::pair{CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                               std::pair{BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}}) {
    registerCollisionCreateFunc(first, second, m_collisionConfiguration->getCollisionAlgorithmCreateFunc(first, second));
  }
}

// Two threads must not hold scopes with the same thread index at once, since the note vectors are
// written without a lock. Scopes do not nest: the destructor clears the thread's state and does
// not restore an outer one.
CollisionDispatcher::IslandScope::IslandScope(CollisionDispatcher& dispatcher, int thread, int island) {
  assert(dispatcher.islands_ && thread >= 0 && thread < static_cast<int>(dispatcher.threads_.size()));
  notes_ = &dispatcher.threads_[static_cast<size_t>(thread)];
  island_ = island;
}

CollisionDispatcher::IslandScope::~IslandScope() {
  notes_ = nullptr;
  island_ = -1;
}

void CollisionDispatcher::BeginIslands(int threads) {
  assert(!islands_);
  threads_.resize(static_cast<size_t>(std::max(threads, 1)));
  for (std::vector<Note>& notes : threads_) notes.clear();
  islands_ = true;
}

void CollisionDispatcher::EndIslands() {
  assert(islands_);
  islands_ = false;
  merged_.clear();
  for (const std::vector<Note>& notes : threads_) merged_.insert(merged_.end(), notes.begin(), notes.end());
  // Each island was stepped by one thread, its notes in the order it made them.
  std::stable_sort(merged_.begin(), merged_.end(), [](const Note& a, const Note& b) { return a.island < b.island; });
  // Notes are now in island order, whichever thread ran which island, so the manifold list comes
  // out the same for any split of the work. The stable sort matters because a manifold made and
  // released within one island must be added before it is removed.
  for (const Note& n : merged_) {
    if (!n.released) {
      n.manifold->m_index1a = m_manifoldsPtr.size();
      m_manifoldsPtr.push_back(n.manifold);
      continue;
    }
    // The last entry takes the place of the removed one and is told its new index. Releasing index
    // 1 of 5 moves entry 4 to slot 1 and leaves 4 entries; releasing the last swaps it with
    // itself.
    const int index = n.manifold->m_index1a;
    assert(index >= 0 && index < m_manifoldsPtr.size() && m_manifoldsPtr[index] == n.manifold);
    m_manifoldsPtr.swap(index, m_manifoldsPtr.size() - 1);
    m_manifoldsPtr[index]->m_index1a = index;
    m_manifoldsPtr.pop_back();
    // Freed only here, so pointers in the notes stay valid and the memory is not handed out again
    // while islands run.
    Destroy(n.manifold);
  }
  for (std::vector<Note>& notes : threads_) notes.clear();
}

// btCollisionDispatcher::getNewManifold, taking the pool under the lock.
btPersistentManifold* CollisionDispatcher::getNewManifold(const btCollisionObject* body0,
                                                          const btCollisionObject* body1) {
  const btScalar breaking =
      (m_dispatcherFlags & CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD)
          ? btMin(body0->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                  body1->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold))
          : gContactBreakingThreshold;
  const btScalar processing = btMin(body0->getContactProcessingThreshold(), body1->getContactProcessingThreshold());
  void* memory = nullptr;
  {
    std::lock_guard<std::mutex> lock(pools_);
    memory = m_persistentManifoldPoolAllocator->allocate(sizeof(btPersistentManifold));
  }
  if (memory == nullptr) {
    // With heap fallback turned off, a full pool gives null, and the caller has to cope with it.
    if (m_dispatcherFlags & CD_DISABLE_CONTACTPOOL_DYNAMIC_ALLOCATION) return nullptr;
    memory = btAlignedAlloc(sizeof(btPersistentManifold), 16);
  }
  auto* manifold = new (memory) btPersistentManifold(body0, body1, 0, breaking, processing);
  if (notes_ != nullptr) {
    // The manifold has no place in the shared list yet; EndIslands gives it its index.
    notes_->push_back({island_, false, manifold});
  } else {
    manifold->m_index1a = m_manifoldsPtr.size();
    m_manifoldsPtr.push_back(manifold);
  }
  return manifold;
}

void CollisionDispatcher::releaseManifold(btPersistentManifold* manifold) {
  // The contacts go at once even inside an island, though the manifold itself lives on until
  // EndIslands.
  clearManifold(manifold);
  if (notes_ != nullptr) {
    notes_->push_back({island_, true, manifold});
    return;
  }
  const int index = manifold->m_index1a;
  assert(index >= 0 && index < m_manifoldsPtr.size());
  m_manifoldsPtr.swap(index, m_manifoldsPtr.size() - 1);
  m_manifoldsPtr[index]->m_index1a = index;
  m_manifoldsPtr.pop_back();
  Destroy(manifold);
}

void CollisionDispatcher::Destroy(btPersistentManifold* manifold) {
  manifold->~btPersistentManifold();
  std::lock_guard<std::mutex> lock(pools_);
  // getNewManifold falls back to the heap when the pool is full, so the address decides which of
  // the two takes the memory back.
  if (m_persistentManifoldPoolAllocator->validPtr(manifold)) {
    m_persistentManifoldPoolAllocator->freeMemory(manifold);
  } else {
    btAlignedFree(manifold);
  }
}

void* CollisionDispatcher::allocateCollisionAlgorithm(int size) {
  // The same mutex covers algorithms and manifolds. It is not recursive, so nothing called while
  // it is held may come back into a method that locks it.
  std::lock_guard<std::mutex> lock(pools_);
  return btCollisionDispatcher::allocateCollisionAlgorithm(size);
}

void CollisionDispatcher::freeCollisionAlgorithm(void* ptr) {
  std::lock_guard<std::mutex> lock(pools_);
  btCollisionDispatcher::freeCollisionAlgorithm(ptr);
}

}  // namespace tumble
