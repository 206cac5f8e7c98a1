#pragma once

#include <cstdint>

union SDL_Event;

namespace tumble {

// Builds SDL events the way SDL fills them and hands them to Input::HandleSdlEvent,
// so tests drive the real event path without a window. The *Event builders only build
// them, for a caller that hands them on itself (as a window's loop does to the game).
class SdlEventFeed {
 public:
  static SDL_Event KeyEvent(int32_t keycode, bool down, bool repeat = false);
  static SDL_Event MouseButtonEvent(int button, bool down, int x, int y, uint32_t which = 0);
  static SDL_Event MouseMotionEvent(int x, int y, int xrel, int yrel, uint32_t which = 0);

  static void KeyDown(int32_t keycode, bool repeat = false);
  static void KeyUp(int32_t keycode);
  // `which` is the mouse instance; SDL_TOUCH_MOUSEID marks a mouse copy of a touch.
  static void MouseButton(int button, bool down, int x, int y, uint32_t which = 0);
  static void MouseMotion(int x, int y, int xrel, int yrel, uint32_t which = 0);
  // `type` is SDL_FINGERDOWN / SDL_FINGERMOTION / SDL_FINGERUP; x and y are 0..1.
  static void Finger(uint32_t type, int64_t touchId, int64_t fingerId, float x, float y);
  static void Window(uint8_t windowEvent, int data1 = 0, int data2 = 0);
};

}  // namespace tumble
