/*
 * Tests and converts screen points against a RectTransform's pixel rectangle, recomputed on each
 * call.
 */
#include "platform/ui/RectTransformUtility.h"

#include <cmath>

#include "platform/ui/RectTransform.h"

namespace tumble {

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              Vector2& localPoint) {
  if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return false;
  const Rect2D world = rect.WorldRect();
  // Written as a negated comparison so that a NaN size is refused too; it also keeps the divisions
  // below from dividing by zero.
  if (!(world.width > 0.0f) || !(world.height > 0.0f)) return false;
  const Rect2D local = rect.rect();
  // The pivot's screen position, and pixels per canvas unit along each axis.
  const float sx = world.width / local.width;
  const float sy = world.height / local.height;
  // World x 200 and width 200 with local x -50 and width 100 give sx 2 and a pivot at 300, so
  // screen x 340 becomes 20.
  const Vector2 pivotOnScreen{world.x - local.x * sx, world.y - local.y * sy};
  localPoint = {(screenPoint.x - pivotOnScreen.x) / sx, (screenPoint.y - pivotOnScreen.y) / sy};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint) {
  const Rect2D r = rect.WorldRect();
  // A NaN coordinate fails these comparisons and counts as outside.
  return screenPoint.x >= r.x && screenPoint.y >= r.y && screenPoint.x <= r.x + r.width && screenPoint.y <= r.y + r.height;
}

}  // namespace tumble
