/*
 * Tags Bullet collision objects with their owner and reads the tag back. The setters write the
 * pointer, its kind and the layer together, and the readers check the kind first, since it alone
 * tells which type the untyped pointer may be cast to. An object with neither kind yields null.
 */
#include "platform/physics/CollisionObjectOwner.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void CollisionObjectOwner::SetBody(btCollisionObject& object, Rigidbody& body, int layer) {
  object.setUserPointer(&body);
  object.setUserIndex(kBody);
  object.setUserIndex2(layer);
}

void CollisionObjectOwner::SetCollider(btCollisionObject& object, Collider& collider, int layer) {
  object.setUserPointer(&collider);
  object.setUserIndex(kCollider);
  object.setUserIndex2(layer);
}

void CollisionObjectOwner::SetLayer(btCollisionObject& object, int layer) { object.setUserIndex2(layer); }

int CollisionObjectOwner::Layer(const btCollisionObject& object) { return object.getUserIndex2(); }

Rigidbody* CollisionObjectOwner::Body(const btCollisionObject& object) {
  switch (object.getUserIndex()) {
    case kBody:
      return static_cast<Rigidbody*>(object.getUserPointer());
    case kCollider:
      // Null when the collider has no body, so callers must expect null for a tagged object too.
      return static_cast<Collider*>(object.getUserPointer())->body_;
    default:
      return nullptr;
  }
}

Collider* CollisionObjectOwner::ColliderOf(const btCollisionObject& object, int childIndex) {
  switch (object.getUserIndex()) {
    case kBody:
      // A body may carry several colliders, so childIndex picks one here; a collider's own object
      // ignores it.
      return static_cast<Rigidbody*>(object.getUserPointer())->ColliderAt(childIndex);
    case kCollider:
      return static_cast<Collider*>(object.getUserPointer());
    default:
      return nullptr;
  }
}

}  // namespace tumble
