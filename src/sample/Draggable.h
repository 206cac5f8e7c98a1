#pragma once

#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/IDragHandler.h"

namespace tumble {

// Lets the pointer drag its object around: each drag step moves the RectTransform by the
// pointer's movement, turned from screen pixels into canvas units.
class Draggable : public Component, public IDragHandler {
 public:
  void OnDrag(const PointerEventData& eventData) override;

  static void Reflect(TypeBuilder<Draggable>&) {}
};

}  // namespace tumble
