#pragma once

#include <cmath>

#include "platform/core/Vector3.h"

namespace tumble {

// A rotation as four floats. Constructing one from components keeps them exactly as
// given (game code builds unnormalised pose targets on purpose); only the
// interpolations and the explicit Normalize produce unit quaternions.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

  constexpr bool operator==(const Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

  // Inline: the physics write-back composes thousands of them a step.
  Quaternion operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vector3 operator*(const Vector3& v) const {
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
  }

  static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Quaternion Normalize(const Quaternion& q) {
    const float m = std::sqrt(Dot(q, q));
    if (m < 1e-12f) return Identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
  }
  static Quaternion Inverse(const Quaternion& q);
  static Quaternion AngleAxis(float degrees, const Vector3& axis);
  // Degrees; applied about the fixed axes z first, then x, then y.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // +z along forward, +y as close to up as possible, +x = up × forward.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  // Normalised linear interpolation, t clamped to 0..1, along the shorter way.
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  // Spherical interpolation, t clamped to 0..1, along the shorter way.
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
  // Angle in degrees between two rotations.
  static float Angle(const Quaternion& a, const Quaternion& b);

  // Euler angles in degrees (0..360) that Euler() maps back to this rotation.
  Vector3 eulerAngles() const;
  Quaternion normalized() const { return Normalize(*this); }
};

}  // namespace tumble
