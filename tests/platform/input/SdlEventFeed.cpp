/*
 * Fills in SDL events field by field and passes them straight to Input::HandleSdlEvent on the
 * caller's thread, with no queue between, so Input sees events in call order. Key and mouse
 * senders go through the builders that return an event by value; finger and window events are
 * built on the spot. Each event starts zeroed, so fields left unset, such as timestamps and window
 * ids, read 0. No state is kept between calls.
 */
#include "platform/input/SdlEventFeed.h"

#include <SDL.h>

#include "platform/input/Input.h"

namespace tumble {

SDL_Event SdlEventFeed::KeyEvent(int32_t keycode, bool down, bool repeat) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = keycode;
  // The scancode comes from SDL's current key layout and is SDL_SCANCODE_UNKNOWN for a keycode
  // that layout lacks.
  e.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
  return e;
}

SDL_Event SdlEventFeed::MouseButtonEvent(int button, bool down, int x, int y, uint32_t which) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = which;
  e.button.button = static_cast<Uint8>(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event SdlEventFeed::MouseMotionEvent(int x, int y, int xrel, int yrel, uint32_t which) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  // The caller supplies the relative motion; it is not worked out from earlier positions, so both
  // must be made to agree.
  e.motion.xrel = xrel;
  e.motion.yrel = yrel;
  return e;
}

void SdlEventFeed::KeyDown(int32_t keycode, bool repeat) { Input::HandleSdlEvent(KeyEvent(keycode, true, repeat)); }

void SdlEventFeed::KeyUp(int32_t keycode) { Input::HandleSdlEvent(KeyEvent(keycode, false)); }

void SdlEventFeed::MouseButton(int button, bool down, int x, int y, uint32_t which) {
  Input::HandleSdlEvent(MouseButtonEvent(button, down, x, y, which));
}

void SdlEventFeed::MouseMotion(int x, int y, int xrel, int yrel, uint32_t which) {
  Input::HandleSdlEvent(MouseMotionEvent(x, y, xrel, yrel, which));
}

void SdlEventFeed::Finger(uint32_t type, int64_t touchId, int64_t fingerId, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touchId;
  e.tfinger.fingerId = fingerId;
  e.tfinger.x = x;
  e.tfinger.y = y;
  // A lifted finger presses with nothing; down and motion report full pressure.
  e.tfinger.pressure = type == SDL_FINGERUP ? 0.0f : 1.0f;
  Input::HandleSdlEvent(e);
}

void SdlEventFeed::Window(uint8_t windowEvent, int data1, int data2) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = windowEvent;
  e.window.data1 = data1;
  e.window.data2 = data2;
  Input::HandleSdlEvent(e);
}

}  // namespace tumble
