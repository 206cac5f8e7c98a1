#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class btRigidBody;

namespace tumble {

// Memory for a world's Bullet bodies, side by side in the order they are made. Every step walks
// all bodies several times (bounds, islands, solver, integration, write-back); scattered over
// the heap among the components, each of them costs a cache miss on each walk.
class RigidBodyStore {
 public:
  struct Deleter {
    RigidBodyStore* store = nullptr;
    void operator()(btRigidBody* body) const;
  };
  using Handle = std::unique_ptr<btRigidBody, Deleter>;

  RigidBodyStore();
  ~RigidBodyStore();
  RigidBodyStore(const RigidBodyStore&) = delete;
  RigidBodyStore& operator=(const RigidBodyStore&) = delete;

  // Room for one btRigidBody, to construct in place and hand to a Handle with this store.
  void* Allocate();

 private:
  static constexpr int kSlotsPerBlock = 256;
  struct Slot;

  void Free(btRigidBody* body);

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::vector<Slot*> free_;  // returned slots, used again before fresh ones
  int usedInLastBlock_ = kSlotsPerBlock;
};

}  // namespace tumble
