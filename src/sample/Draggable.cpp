/*
 * Applies each drag step to the anchored position, and does nothing on an object without a
 * RectTransform.
 */
#include "sample/Draggable.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace tumble {

void Draggable::OnDrag(const PointerEventData& eventData) {
  RectTransform* rt = GetComponent<RectTransform>();
  if (rt == nullptr) return;
  const Canvas* canvas = rt->canvas();
  // At a scale factor of 2, a drag of 10 px moves it 5 units.
  rt->anchoredPosition += eventData.delta / (canvas != nullptr ? canvas->scaleFactor() : 1.0f);
}

}  // namespace tumble
