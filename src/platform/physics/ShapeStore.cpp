#include "platform/physics/ShapeStore.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>

namespace tumble {

ShapeStore::ShapeStore() = default;
ShapeStore::~ShapeStore() = default;

void* ShapeStore::Allocate() {
  if (!free_.empty()) {
    Slot* slot = free_.back();
    free_.pop_back();
    return slot;
  }
  if (usedInLastBlock_ == kSlotsPerBlock) {
    blocks_.push_back(std::make_unique<Slot[]>(kSlotsPerBlock));
    usedInLastBlock_ = 0;
  }
  return &blocks_.back()[usedInLastBlock_++];
}

void ShapeStore::Free(btCollisionShape* shape) {
  shape->~btCollisionShape();
  free_.push_back(reinterpret_cast<Slot*>(shape));
}

void ShapeStore::Deleter::operator()(btCollisionShape* shape) const {
  if (shape == nullptr) return;
  if (store != nullptr) {
    store->Free(shape);
  } else {
    delete shape;
  }
}

}  // namespace tumble
