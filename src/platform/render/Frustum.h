#pragma once

#include <array>

#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector3.h"

namespace tumble {

// The six planes bounding what a view-projection matrix shows (GL clip space: -w..w on
// every axis), for leaving out what a camera or a shadow map cannot see.
class Frustum {
 public:
  explicit Frustum(const Matrix4x4& viewProjection);

  // False only when the sphere lies wholly outside one of the planes; so a sphere near a
  // corner may count as seen, never the other way round.
  bool Intersects(const Vector3& centre, float radius) const;

 private:
  struct Plane {
    Vector3 normal;  // unit, pointing inside
    float offset = 0.0f;
  };
  std::array<Plane, 6> planes_;
};

}  // namespace tumble
