#pragma once

#include "platform/core/Vector2.h"

namespace tumble {

// What a UI handler learns about one pointer event. Positions are screen pixels, origin
// top left, y down; delta is the movement since this pointer's previous event.
struct PointerEventData {
  // 0 is the mouse (and a script pointer without an id), touch fingers count from 1.
  int pointerId = 0;
  Vector2 position;
  Vector2 delta;
  // Where the pointer went down.
  Vector2 pressPosition;
  // True from the drag's beginning until its end.
  bool dragging = false;
};

}  // namespace tumble
