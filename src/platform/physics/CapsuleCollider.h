#pragma once

#include "platform/physics/Collider.h"

namespace tumble {

// A cylinder with hemispherical ends along one local axis.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included; never less than 2 · radius
  int direction = 1;    // the axis it lies along: 0 = x, 1 = y, 2 = z

  static void Reflect(TypeBuilder<CapsuleCollider>& t);

 protected:
  ShapeStore::Handle MakeShape(const Vector3& scale, ShapeStore& store) const override;
  float Volume(const Vector3& scale) const override;
  std::array<float, 4> ShapeParameters() const override {
    return {radius, height, static_cast<float>(direction), 0.0f};
  }
  void DrawShape(const Color& color) const override;

 private:
  int Axis() const { return direction >= 0 && direction <= 2 ? direction : 1; }
  // Radius and cylinder length after scaling.
  void Scaled(const Vector3& scale, float& r, float& cylinder) const;
};

}  // namespace tumble
