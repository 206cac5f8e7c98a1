#pragma once

#include "platform/ui/PointerEventData.h"

namespace tumble {

// The pointer that went down here (or on a child that does not drag) moved past the
// drag threshold.
// Implemented beside Component by the components that want it.
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData& eventData) = 0;
};

}  // namespace tumble
