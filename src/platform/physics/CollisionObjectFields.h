#pragma once

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace tumble {

// Pointers to fields Bullet keeps protected in a collision object, for passes that fetch an
// object's line ahead of reading it through its accessors.
struct CollisionObjectFields : btCollisionObject {
  static constexpr int btCollisionObject::*kFlags = &CollisionObjectFields::m_collisionFlags;
  static constexpr btBroadphaseProxy* btCollisionObject::*kHandle = &CollisionObjectFields::m_broadphaseHandle;
};

}  // namespace tumble
