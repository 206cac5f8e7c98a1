#pragma once

#include "platform/physics/Collider.h"

namespace tumble {

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // scaled by the largest axis of the object's scale

  static void Reflect(TypeBuilder<SphereCollider>& t);

 protected:
  ShapeStore::Handle MakeShape(const Vector3& scale, ShapeStore& store) const override;
  float Volume(const Vector3& scale) const override;
  std::array<float, 4> ShapeParameters() const override { return {radius, 0.0f, 0.0f, 0.0f}; }
  void DrawShape(const Color& color) const override;
};

}  // namespace tumble
