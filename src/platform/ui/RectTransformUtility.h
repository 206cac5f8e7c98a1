#pragma once

#include "platform/core/Vector2.h"

namespace tumble {

class RectTransform;

// Conversions between screen pixels and a UI rectangle, for canvases drawn without a camera.
class RectTransformUtility {
 public:
  // The screen point relative to the rectangle's pivot, in canvas units (y down).
  // False, leaving localPoint alone, when the point is not finite or the rectangle has
  // no area on screen.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, Vector2& localPoint);
  // Edges count as inside.
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint);
};

}  // namespace tumble
