#pragma once

#include "platform/physics/Collider.h"

namespace tumble {

// Endless flat ground: the plane through the collider's centre facing the object's local +y.
// Everything below it counts as inside, so nothing falls through however fast it lands.
// Bullet finds contacts with it exactly, wherever on it they are; against a box hundreds of
// metres across its closest-point search runs on the box's far corners and puts a small
// shape's contacts centimetres off (enough to stop a fallen ragdoll standing up).
//
// A plane has no size, volume or mass: the object's scale does not change it, and no body can
// carry it (under a Rigidbody it collides with nothing, with an error line).
class PlaneCollider : public Collider {
 public:
  static void Reflect(TypeBuilder<PlaneCollider>& t);

 protected:
  ShapeStore::Handle MakeShape(const Vector3& scale, ShapeStore& store) const override;
  float Volume(const Vector3&) const override { return 0.0f; }
  std::array<float, 4> ShapeParameters() const override { return {}; }
  bool CanMoveWithBody() const override { return false; }
  void DrawShape(const Color& color) const override;
};

}  // namespace tumble
