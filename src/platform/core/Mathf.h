#pragma once

#include <algorithm>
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
};

}  // namespace tumble
