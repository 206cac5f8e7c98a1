#pragma once

#include <optional>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace tumble {

// Column-major 4×4 matrix (m[column * 4 + row]), the layout GL expects.
struct Matrix4x4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix4x4 Identity() { return {}; }
  static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
  static Matrix4x4 Translate(const Vector3& t);
  static Matrix4x4 Scale(const Vector3& s);
  // Perspective for a camera looking along its +z; maps to GL clip space.
  static Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
  // Orthographic box for a view looking along +z; maps to GL clip space.
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane);

  float operator()(int row, int col) const { return m[col * 4 + row]; }
  float& operator()(int row, int col) { return m[col * 4 + row]; }
  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector3 MultiplyPoint(const Vector3& p) const;
  Vector3 MultiplyVector(const Vector3& v) const;
  // Inverse of a rigid transform with uniform or non-uniform scale (no shear).
  Matrix4x4 InverseAffine() const;
  // Inverse of any invertible matrix, projections included (by cofactors); none when the
  // determinant is too close to zero.
  std::optional<Matrix4x4> Inverse() const;
};

}  // namespace tumble
