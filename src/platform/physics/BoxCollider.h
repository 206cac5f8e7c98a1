/*
 * Declares a box collider that adds a size to the common collider and overrides how its shape,
 * volume and outline are made.
 */
#pragma once

#include "platform/physics/Collider.h"

namespace tumble {

class BoxCollider : public Collider {
 public:
  Vector3 size{1, 1, 1};  // full extents, in the object's local space

  static void Reflect(TypeBuilder<BoxCollider>& t);

 protected:
  ShapeStore::Handle MakeShape(const Vector3& scale, ShapeStore& store) const override;
  float Volume(const Vector3& scale) const override;
  // Unscaled size; the fourth slot is unused by a box and stays zero.
  std::array<float, 4> ShapeParameters() const override { return {size.x, size.y, size.z, 0.0f}; }
  void DrawShape(const Color& color) const override;
};

}  // namespace tumble
