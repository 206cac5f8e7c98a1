/*
 * Ends a shape's life the way it began: slab shapes are destroyed in place and their slot
 * returned, heap shapes deleted.
 */
#include "platform/physics/ShapeStore.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>

namespace tumble {

void ShapeStore::Free(btCollisionShape* shape) {
  shape->~btCollisionShape();
  slab_.Free(shape);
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
