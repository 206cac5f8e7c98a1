#pragma once

#include "platform/ui/PointerEventData.h"

namespace tumble {

// The dragging pointer was lifted.
// Implemented beside Component by the components that want it.
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(const PointerEventData& eventData) = 0;
};

}  // namespace tumble
