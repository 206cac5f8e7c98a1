#pragma once

#include "platform/core/Color.h"
#include "platform/core/Vector3.h"

namespace tumble {

// The sun: parallel light travelling along direction.
struct DirectionalLight {
  Vector3 direction{0.35f, -1.0f, 0.45f};
  Color color = Color::White();
  float intensity = 1.0f;
  bool castsShadows = true;
  // 1 leaves only ambient light in full shadow; lower values lighten shadows.
  float shadowStrength = 1.0f;
};

}  // namespace tumble
