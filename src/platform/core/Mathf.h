#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace tumble {

// Scalar helpers in the vocabulary the game code uses.
struct Mathf {
  static constexpr float kPi = 3.14159265358979323846f;
  static constexpr float kDeg2Rad = kPi / 180.0f;
  static constexpr float kRad2Deg = 180.0f / kPi;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
  static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
  }
  static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
  static bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
  }
};

}  // namespace tumble
