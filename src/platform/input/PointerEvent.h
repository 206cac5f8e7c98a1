#pragma once

#include "platform/core/Vector2.h"
#include "platform/input/PointerEventType.h"

namespace tumble {

// One press, drag step or release of a pointer, in screen pixels with the origin at the
// top left. The mouse (and a script pointer without an "id") is pointer 0; touch fingers
// get small ids from 1 up, held for as long as the finger is down and then reused.
struct PointerEvent {
  int id = 0;
  PointerEventType type = PointerEventType::Down;
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2 position() const { return {x, y}; }
  constexpr bool operator==(const PointerEvent&) const = default;
};

}  // namespace tumble
