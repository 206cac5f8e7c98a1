#pragma once

#include <mutex>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace tumble {

// Bullet's dispatcher, made safe for narrow phases that run on several threads at once.
//
// Bullet's dispatcher keeps two pools (of collision algorithms and of contact manifolds) and
// the list of all manifolds, and changes them whenever a pair starts or stops touching. Here
// the pools are taken under a lock. The list is not touched while islands are stepped side by
// side (between BeginIslands and EndIslands): each new or released manifold is noted under the
// island that made it, and EndIslands applies the notes island by island, in island order, so
// the list comes out exactly as if the islands had been stepped one after another. Released
// manifolds are destroyed there too.
//
// Capsule-box pairs get the engine's exact contacts (CapsuleBoxCollisionAlgorithm).
class CollisionDispatcher : public btCollisionDispatcher {
 public:
  explicit CollisionDispatcher(btCollisionConfiguration* configuration);
  ~CollisionDispatcher() override;

  // Bullet's GJK and EPA for capsule-box pairs again, from the next pair made: for comparing.
  void UseBulletCapsuleBox();

  // Note-taking for `threads` threads, each naming the island it works on with IslandScope.
  void BeginIslands(int threads);
  void EndIslands();

  // While it lives, manifolds this thread makes or releases belong to `island` of the notes
  // of `thread`.
  class IslandScope {
   public:
    IslandScope(CollisionDispatcher& dispatcher, int thread, int island);
    ~IslandScope();
    IslandScope(const IslandScope&) = delete;
    IslandScope& operator=(const IslandScope&) = delete;
  };

  btPersistentManifold* getNewManifold(const btCollisionObject* body0, const btCollisionObject* body1) override;
  void releaseManifold(btPersistentManifold* manifold) override;
  void* allocateCollisionAlgorithm(int size) override;
  void freeCollisionAlgorithm(void* ptr) override;

 private:
  struct Note {
    int island;
    bool released;
    btPersistentManifold* manifold;
  };

  void Destroy(btPersistentManifold* manifold);

  // The notes and island of the calling thread while an IslandScope lives on it; Bullet calls
  // getNewManifold and releaseManifold deep inside the narrow phase, with no way to pass them.
  static thread_local std::vector<Note>* notes_;
  static thread_local int island_;

  std::mutex pools_;
  std::vector<std::vector<Note>> threads_;
  std::vector<Note> merged_;
  bool islands_ = false;
};

}  // namespace tumble
