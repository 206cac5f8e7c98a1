#pragma once

#include "platform/input/CursorLockMode.h"

namespace tumble {

// Locks and hides the mouse cursor in a windowed desktop run (relative mouse mode, so
// mouse motion keeps coming at the screen edge). Where there is no cursor (headless
// runs, no video or SDL's dummy/offscreen driver, touch-first platforms) it only records
// the request, so game code can read back what it asked for.
class Cursor {
 public:
  static void SetLockState(CursorLockMode mode);
  static CursorLockMode lockState();
  static void SetVisible(bool visible);
  static bool visible();
  // On a touch-first platform the cursor is left alone; switching this on also undoes a
  // lock already applied.
  static void SetTouchFirst(bool touchFirst);
  static bool touchFirst();
  // For the app once its window exists, so requests made before it take effect.
  static void Apply();
  // True where requests reach a real cursor.
  static bool HasCursor();
};

}  // namespace tumble
