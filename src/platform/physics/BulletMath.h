/*
 * Copies vectors and quaternions component by component between the two libraries, keeping the x,
 * y, z, w order, and builds Bullet poses from a position and a rotation. RotationOf goes the other
 * way from a basis matrix straight to an engine quaternion.
 */
#pragma once

#include <cmath>

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace tumble {

// Conversions between the engine's maths types and Bullet's, for the physics sources only.
inline btVector3 ToBullet(const Vector3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBullet(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform ToBullet(const Vector3& position, const Quaternion& rotation) {
  // Normalised first, so a rotation that has drifted from unit length still gives a pure rotation.
  return btTransform(ToBullet(Quaternion::Normalize(rotation)), ToBullet(position));
}
inline Vector3 FromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion FromBullet(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
// btMatrix3x3::getRotation, inline: the write-back converts every body's basis each step.
inline Quaternion RotationOf(const btMatrix3x3& m) {
  float q[4];
  const float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f);
    q[3] = s * 0.5f;
    s = 0.5f / s;
    q[0] = (m[2][1] - m[1][2]) * s;
    q[1] = (m[0][2] - m[2][0]) * s;
    q[2] = (m[1][0] - m[0][1]) * s;
  } else {
    // Starting from the largest diagonal element keeps the root, and so the divisor, well away
    // from zero. A half turn about x has diagonal 1, -1, -1: i is 0, s is 2, and the result is x =
    // 1 with w = 0.
    const int i = m[0][0] < m[1][1] ? (m[1][1] < m[2][2] ? 2 : 1) : (m[0][0] < m[2][2] ? 2 : 0);
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    q[i] = s * 0.5f;
    s = 0.5f / s;
    q[3] = (m[k][j] - m[j][k]) * s;
    q[j] = (m[j][i] + m[i][j]) * s;
    q[k] = (m[k][i] + m[i][k]) * s;
  }
  return {q[0], q[1], q[2], q[3]};
}

}  // namespace tumble
