#pragma once

#include "platform/ui/PointerEventData.h"

namespace tumble {

// A pointer went down on this element, or on a child that does not handle the press itself.
// Implemented beside Component by the components that want it.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};

}  // namespace tumble
