#pragma once

namespace tumble {

// Axis-aligned rectangle; for pixels the origin is the top-left corner and y grows
// downwards, for texture areas (0, 0) is the first row handed over.
struct Rect2D {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect2D() = default;
  constexpr Rect2D(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

  constexpr bool IsEmpty() const { return width <= 0.0f || height <= 0.0f; }
  static constexpr Rect2D Unit() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
};

}  // namespace tumble
