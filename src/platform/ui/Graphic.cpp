/*
 * Works out a graphic's final colour and screen rectangle on each call, storing neither.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"

namespace tumble {

Color Graphic::drawColor() const {
  // Clamped after multiplying: 0.5 times 1.5 gives 0.75.
  const auto mix = [](float a, float b) { return std::clamp(a * b, 0.0f, 1.0f); };
  return {mix(color.r, tint.r), mix(color.g, tint.g), mix(color.b, tint.b), mix(color.a, tint.a)};
}

Rect2D Graphic::WorldRect() const { return RectTransform::WorldRectOf(gameObject()); }

}  // namespace tumble
