/*
 * Hands out body-sized slots from blocks that are kept until the store goes, reusing freed slots
 * first, the last freed before the others.
 */
#include "platform/physics/RigidBodyStore.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace tumble {

struct alignas(btRigidBody) RigidBodyStore::Slot {
  unsigned char bytes[sizeof(btRigidBody)];
};

RigidBodyStore::RigidBodyStore() = default;
RigidBodyStore::~RigidBodyStore() = default;

void* RigidBodyStore::Allocate() {
  if (!free_.empty()) {
    Slot* slot = free_.back();
    free_.pop_back();
    return slot;
  }
  // The count starts at a full block, so the first call makes one.
  if (usedInLastBlock_ == kSlotsPerBlock) {
    blocks_.push_back(std::make_unique<Slot[]>(kSlotsPerBlock));
    usedInLastBlock_ = 0;
  }
  return &blocks_.back()[usedInLastBlock_++];
}

void RigidBodyStore::Free(btRigidBody* body) {
  // Only the destructor runs; the memory stays in its block.
  body->~btRigidBody();
  free_.push_back(reinterpret_cast<Slot*>(body));
}

void RigidBodyStore::Deleter::operator()(btRigidBody* body) const {
  if (body != nullptr) store->Free(body);
}

}  // namespace tumble
