#pragma once

#include "platform/ui/PointerEventData.h"

namespace tumble {

// Down and up on this same element, unless another element took the pointer for a drag.
// Implemented beside Component by the components that want it.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

}  // namespace tumble
