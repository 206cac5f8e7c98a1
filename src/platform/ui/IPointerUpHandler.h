#pragma once

#include "platform/ui/PointerEventData.h"

namespace tumble {

// The pointer that went down here was lifted, wherever it is now (or a drag taken by
// another element cancelled the press).
// Implemented beside Component by the components that want it.
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};

}  // namespace tumble
