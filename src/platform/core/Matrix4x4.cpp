/*
 * Builds, multiplies and inverts column-major transforms for column vectors, so in A * B the right
 * factor applies first. TRS places objects, and Perspective and Ortho take a view along +z to GL
 * clip space. MultiplyPoint and MultiplyVector leave out the bottom row, so they suit affine
 * matrices and do no divide by w. InverseAffine is the short way back from a TRS matrix, while
 * Inverse also handles projections.
 */
#include "platform/core/Matrix4x4.h"

#include <cmath>

#include "platform/core/Mathf.h"

namespace tumble {

Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& rIn, const Vector3& s) {
  // A quaternion that is not of unit length would otherwise distort the axes and mix with the
  // scale.
  const Quaternion r = Quaternion::Normalize(rIn);
  // Each column is a rotated unit axis times its scale. With no rotation, scale (2, 3, 4) and
  // translation (5, 6, 7), the point (1, 1, 1) goes to (7, 9, 11).
  const Vector3 cx = r * Vector3::Right() * s.x;
  const Vector3 cy = r * Vector3::Up() * s.y;
  const Vector3 cz = r * Vector3::Forward() * s.z;
  Matrix4x4 out;
  out.m[0] = cx.x; out.m[1] = cx.y; out.m[2] = cx.z; out.m[3] = 0;
  out.m[4] = cy.x; out.m[5] = cy.y; out.m[6] = cy.z; out.m[7] = 0;
  out.m[8] = cz.x; out.m[9] = cz.y; out.m[10] = cz.z; out.m[11] = 0;
  out.m[12] = t.x; out.m[13] = t.y; out.m[14] = t.z; out.m[15] = 1;
  return out;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& t) { return TRS(t, Quaternion::Identity(), Vector3::One()); }
Matrix4x4 Matrix4x4::Scale(const Vector3& s) { return TRS(Vector3::Zero(), Quaternion::Identity(), s); }

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float n, float f) {
  // The view space looks along +z; GL's clip space looks along -z, so z is mirrored
  // here and nowhere else.
  const float t = 1.0f / std::tan(fovYDegrees * Mathf::kDeg2Rad * 0.5f);
  Matrix4x4 out;
  // A new matrix is the identity; its leftover 1 at (3, 3) would be added to w.
  for (float& v : out.m) v = 0.0f;
  // The angle is vertical, and aspect, which must not be zero, narrows x to match. At 90 degrees t
  // is 1.
  out(0, 0) = t / aspect;
  out(1, 1) = t;
  // Near and far must differ. With n = 1 and f = 3 the two entries are 2 and -3: z = 1 gives -1 /
  // 1 = -1, and z = 3 gives 3 / 3 = 1 after the divide by w.
  out(2, 2) = (f + n) / (f - n);
  out(2, 3) = -2.0f * f * n / (f - n);
  // Copies view z into w, so the divide by w shrinks distant things.
  out(3, 2) = 1.0f;
  return out;
}

Matrix4x4 Matrix4x4::Ortho(float l, float r, float b, float t, float n, float f) {
  Matrix4x4 out;
  for (float& v : out.m) v = 0.0f;
  // Each axis is scaled to a length of 2, then shifted to be centred on 0. With l = 0 and r = 800,
  // x = 0 goes to -1 and x = 800 to 1. Opposite planes must differ.
  out(0, 0) = 2.0f / (r - l);
  out(1, 1) = 2.0f / (t - b);
  out(2, 2) = 2.0f / (f - n);
  out(0, 3) = -(r + l) / (r - l);
  out(1, 3) = -(t + b) / (t - b);
  out(2, 3) = -(f + n) / (f - n);
  out(3, 3) = 1.0f;
  return out;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  // A separate result keeps both operands intact while they are read, so a matrix can be
  // multiplied into itself.
  Matrix4x4 out;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += (*this)(r, k) * o(k, c);
      out(r, c) = sum;
    }
  }
  return out;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation in m[12] to m[14], as directions need.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Matrix4x4 Matrix4x4::InverseAffine() const {
  // Columns are scaled orthogonal axes: the inverse of each is axis / |axis|².
  Matrix4x4 out;
  for (int c = 0; c < 3; ++c) {
    const Vector3 axis{m[c * 4], m[c * 4 + 1], m[c * 4 + 2]};
    const float sq = axis.sqrMagnitude();
    // A column (2, 0, 0) has squared length 4 and becomes the row (0.5, 0, 0). A zero-scaled axis
    // becomes a zero row instead of a division by zero, and the result is then no true inverse.
    const Vector3 inv = sq > 0.0f ? axis / sq : Vector3::Zero();
    out(c, 0) = inv.x;
    out(c, 1) = inv.y;
    out(c, 2) = inv.z;
    out(c, 3) = 0.0f;
  }
  out(3, 0) = out(3, 1) = out(3, 2) = 0.0f;
  out(3, 3) = 1.0f;
  const Vector3 t{m[12], m[13], m[14]};
  // Needs the rows filled in above. Undoing p * 2 + 6 gives p / 2 - 3, so the translation is the
  // inverted 3×3 part applied to t, negated.
  const Vector3 it = out.MultiplyVector(t);
  out.m[12] = -it.x;
  out.m[13] = -it.y;
  out.m[14] = -it.z;
  return out;
}

std::optional<Matrix4x4> Matrix4x4::Inverse() const {
  float inv[16];
  // Each entry is a signed 3×3 determinant, stored already transposed, so that dividing by the
  // determinant is all that remains.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expands along the first column of the matrix, reusing the cofactors in the first row of inv.
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // The limit is absolute, so very small scales count as singular too: a uniform scale of 1e-7 has
  // determinant 1e-21 and yields nullopt.
  if (std::fabs(det) < 1e-20f) return std::nullopt;
  Matrix4x4 out;
  for (int i = 0; i < 16; ++i) out.m[i] = inv[i] / det;
  return out;
}

}  // namespace tumble
