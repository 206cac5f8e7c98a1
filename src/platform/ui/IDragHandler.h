#pragma once

#include "platform/ui/PointerEventData.h"

namespace tumble {

// Each move of the dragging pointer, the one that began the drag included.
// Implemented beside Component by the components that want it.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEventData& eventData) = 0;
};

}  // namespace tumble
