/*
 * Keeps the requested lock mode and visibility in one process-wide state and passes them to SDL
 * when there is a cursor to act on. Each setter records its value first and then runs Apply, which
 * decides from the whole state what SDL is told.
 */
#include "platform/input/Cursor.h"

#include <SDL.h>

#include <cstring>

namespace tumble {

namespace {

struct CursorState {
  CursorLockMode lockMode = CursorLockMode::None;
  bool visible = true;
  bool touchFirst = false;
  // Whether SDL was last told to lock or hide, so a later no-cursor state can undo it.
  bool applied = false;
};

CursorState& State() {
  static CursorState state;
  return state;
}

bool VideoWithCursor() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

void PushToSdl(bool locked, bool shown) {
  SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

bool Cursor::HasCursor() { return !State().touchFirst && VideoWithCursor(); }

void Cursor::Apply() {
  CursorState& s = State();
  if (HasCursor()) {
    const bool locked = s.lockMode == CursorLockMode::Locked;
    // A locked cursor is hidden whatever `visible` says; the request itself is kept, so unlocking
    // brings back the visibility last asked for.
    PushToSdl(locked, s.visible && !locked);
    s.applied = locked || !s.visible;
  } else if (s.applied && VideoWithCursor()) {
    // Reached, for example, when touch-first is switched on during a lock; clearing `applied`
    // makes the undo happen once.
    PushToSdl(false, true);
    s.applied = false;
  }
}

void Cursor::SetLockState(CursorLockMode mode) {
  State().lockMode = mode;
  Apply();
}

CursorLockMode Cursor::lockState() { return State().lockMode; }

void Cursor::SetVisible(bool visible) {
  State().visible = visible;
  Apply();
}

bool Cursor::visible() { return State().visible; }

void Cursor::SetTouchFirst(bool touchFirst) {
  State().touchFirst = touchFirst;
  Apply();
}

bool Cursor::touchFirst() { return State().touchFirst; }

}  // namespace tumble
