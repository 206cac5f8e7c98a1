#pragma once

class btCollisionObject;

namespace tumble {

class Collider;
class Rigidbody;

// Who a Bullet collision object belongs to. Bodies and the collision objects of static
// colliders and triggers carry their owner in the user pointer, its kind in the user index
// and the object's layer in the user index 2.
class CollisionObjectOwner {
 public:
  static constexpr int kBody = 1;
  static constexpr int kCollider = 2;

  static void SetBody(btCollisionObject& object, Rigidbody& body, int layer);
  static void SetCollider(btCollisionObject& object, Collider& collider, int layer);
  static void SetLayer(btCollisionObject& object, int layer);
  static int Layer(const btCollisionObject& object);
  // The body the object moves with, or null for a static collider.
  static Rigidbody* Body(const btCollisionObject& object);
  // The collider of a contact or ray hit; childIndex is the compound part, or -1.
  static Collider* ColliderOf(const btCollisionObject& object, int childIndex);
};

}  // namespace tumble
