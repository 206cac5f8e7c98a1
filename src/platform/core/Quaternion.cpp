/*
 * Builds, inverts, blends and measures rotations without any shared state. Angles come in and go
 * out in degrees, while a unit quaternion holds the sine and cosine of half the angle. The larger
 * operations lean on the smaller: Euler multiplies three AngleAxis results, LookRotation passes
 * three axes to FromBasis, and RotateTowards turns Angle's answer into a fraction for Slerp.
 */
#include "platform/core/Quaternion.h"

#include <cmath>

#include "platform/core/Mathf.h"

namespace tumble {

// Dividing the conjugate by the squared length also inverts a quaternion that is not unit length:
// (0, 0, 0, 2) gives (0, 0, 0, 0.5). Near zero length the division would blow up, so identity
// comes back.
Quaternion Quaternion::Inverse(const Quaternion& q) {
  const float n = Dot(q, q);
  if (n < 1e-24f) return Identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
  const Vector3 a = Vector3::Normalize(axis);
  if (a.sqrMagnitude() == 0.0f) return Identity();
  const float half = degrees * Mathf::kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  const Quaternion qx = AngleAxis(xDeg, Vector3::Right());
  const Quaternion qy = AngleAxis(yDeg, Vector3::Up());
  const Quaternion qz = AngleAxis(zDeg, Vector3::Forward());
  return qy * qx * qz;
}

namespace {

Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
  // Columns of the rotation matrix are the images of x, y and z.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch divides by four times one component, picked so that it is not close to zero. A
  // half turn about y has the diagonal -1, 1, -1 and trace -1, so the m11 branch runs with s = 4
  // and y = 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Quaternion::Normalize(q);
}

}  // namespace

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  const Vector3 f = Vector3::Normalize(forward);
  if (f.sqrMagnitude() == 0.0f) return Identity();
  Vector3 r = Vector3::Normalize(Vector3::Cross(up, f));
  if (r.sqrMagnitude() == 0.0f) {
    // Forward parallel to up: any right perpendicular to forward will do.
    r = Vector3::Normalize(Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::Right() : Vector3::Forward(), f));
    r = Vector3::Normalize(Vector3::Cross(Vector3::Cross(f, r), f));
  }
  const Vector3 u = Vector3::Cross(f, r);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 a = Vector3::Normalize(from);
  const Vector3 b = Vector3::Normalize(to);
  const float d = Vector3::Dot(a, b);
  if (d > 0.999999f) return Identity();
  // Opposite vectors have no usable cross product, so any perpendicular axis serves; up steps in
  // when a lies along x.
  if (d < -0.999999f) {
    Vector3 axis = Vector3::Cross(Vector3::Right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
    return AngleAxis(180.0f, axis);
  }
  const Vector3 c = Vector3::Cross(a, b);
  // Normalising (cross, 1 + dot) halves the angle without trigonometry: x to y gives (0, 0, 1, 1),
  // a quarter turn about z.
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Mathf::Clamp01(t);
  // q and -q are the same rotation, so b is negated when that makes the path shorter.
  const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  const float s = 1.0f - t;
  return Normalize({a.x * s + b.x * sign * t, a.y * s + b.y * sign * t, a.z * s + b.z * sign * t,
                    a.w * s + b.w * sign * t});
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Mathf::Clamp01(t);
  const Quaternion na = Normalize(a);
  Quaternion nb = Normalize(b);
  float cosTheta = Dot(na, nb);
  if (cosTheta < 0.0f) {
    nb = {-nb.x, -nb.y, -nb.z, -nb.w};
    cosTheta = -cosTheta;
  }
  // sinTheta nears zero here, and the weights below would lose precision or divide by zero.
  if (cosTheta > 0.9995f) return Lerp(na, nb, t);
  const float theta = std::acos(cosTheta);
  const float sinTheta = std::sin(theta);
  const float wa = std::sin((1.0f - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return Normalize({na.x * wa + nb.x * wb, na.y * wa + nb.y * wb, na.z * wa + nb.z * wb, na.w * wa + nb.w * wb});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // The absolute value treats q and -q as equal, and fmin below keeps rounding from pushing acos
  // past 1.
  const float d = std::fabs(Dot(Normalize(a), Normalize(b)));
  return 2.0f * std::acos(std::fmin(d, 1.0f)) * Mathf::kRad2Deg;
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return Normalize(to);
  // With 90 degrees to go and maxDegrees 30, t is 1/3. Slerp clamps a negative t to 0, so the
  // result never turns away.
  return Slerp(from, to, std::fmin(1.0f, maxDegrees / angle));
}

Vector3 Quaternion::eulerAngles() const {
  // Inverse of Euler(): q = qy * qx * qz.
  const Quaternion q = Normalize(*this);
  const float sinX = 2.0f * (q.w * q.x - q.y * q.z);
  float ex, ey, ez;
  // At x = ±90 the y and z turns share one axis, so only their combination can be recovered. It
  // all goes to y: Euler(90, 30, 10) comes back as (90, 20, 0).
  if (std::fabs(sinX) >= 0.99999f) {
    ex = std::copysign(Mathf::kPi / 2.0f, sinX);
    ey = 2.0f * std::atan2(q.y, q.w);
    ez = 0.0f;
  } else {
    ex = std::asin(sinX);
    ey = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  auto wrap = [](float rad) {
    float d = rad * Mathf::kRad2Deg;
    d = std::fmod(d, 360.0f);
    return d < 0.0f ? d + 360.0f : d;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

}  // namespace tumble
