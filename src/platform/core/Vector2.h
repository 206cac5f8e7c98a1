/*
 * A plain pair of floats with the usual vector arithmetic. Operators and static helpers return new
 * values, while the compound assignments change the vector in place.
 */
#pragma once

#include <cmath>

namespace tumble {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  static constexpr Vector2 Zero() { return {0, 0}; }
  static constexpr Vector2 One() { return {1, 1}; }

  constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
  // Exact comparison without tolerance, so results that differ by rounding are unequal.
  constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }

  float magnitude() const { return std::sqrt(x * x + y * y); }
  // Needs no square root; enough for comparing lengths, as long as the limit is squared too.
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const { return Normalize(*this); }

  static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  // Vectors too short to have a direction normalise to zero rather than to NaN.
  static Vector2 Normalize(const Vector2& v) {
    const float m = v.magnitude();
    return m > 1e-5f ? v / m : Zero();
  }
  static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
  static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
    // Clamping t keeps the result between a and b: t = 1.5 gives b, not a point beyond it.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + (b - a) * t;
  }
  static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
    const float m = v.magnitude();
    // Shortens without turning: (3, 4) has length 5, so a limit of 2 scales it by 0.4 to (1.2,
    // 1.6). Shorter vectors come back unchanged, and m > 0 guards the division.
    return m > maxLength && m > 0.0f ? v * (maxLength / m) : v;
  }
};

// Lets the scalar stand on the left as well.
inline constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

}  // namespace tumble
