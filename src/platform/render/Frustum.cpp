#include "platform/render/Frustum.h"

namespace tumble {

Frustum::Frustum(const Matrix4x4& viewProjection) {
  // A point is inside while w ± x, w ± y and w ± z are all non-negative: each plane is the
  // fourth row of the matrix plus or minus one of the others.
  const auto row = [&](int r) {
    const float* m = viewProjection.m;
    return std::array<float, 4>{m[r], m[4 + r], m[8 + r], m[12 + r]};
  };
  const std::array<float, 4> w = row(3);
  for (int axis = 0; axis < 3; ++axis) {
    const std::array<float, 4> a = row(axis);
    for (int side = 0; side < 2; ++side) {
      const float sign = side == 0 ? 1.0f : -1.0f;
      Plane& p = planes_[static_cast<size_t>(axis * 2 + side)];
      p.normal = {w[0] + sign * a[0], w[1] + sign * a[1], w[2] + sign * a[2]};
      p.offset = w[3] + sign * a[3];
      const float length = p.normal.magnitude();
      if (length > 0.0f) {
        p.normal = p.normal / length;
        p.offset /= length;
      }
    }
  }
}

bool Frustum::Intersects(const Vector3& centre, float radius) const {
  for (const Plane& p : planes_) {
    if (Vector3::Dot(p.normal, centre) + p.offset < -radius) return false;
  }
  return true;
}

}  // namespace tumble
