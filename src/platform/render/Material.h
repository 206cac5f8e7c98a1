#pragma once

#include <string>

#include "platform/core/Color.h"

namespace tumble {

// How a surface looks. Renderers hold materials by shared_ptr, so swapping one
// renderer's look is replacing its pointer, and editing a shared material changes
// every renderer that uses it.
struct Material {
  Color color = Color::White();
  // Relative to the renderer's texture root; empty draws the plain colour.
  std::string texturePath;
  // Strength of the highlight; 0 is fully matte.
  float specular = 0.25f;
  bool castsShadows = true;

  // Alpha below 1 is blended after every opaque surface.
  bool IsTransparent() const { return color.a < 1.0f; }
};

}  // namespace tumble
