#pragma once

#include <functional>

namespace tumble {

// Runs a windowed program's frame until the frame returns false. On the desktop that is a
// plain loop. A page must hand control back to the browser between frames, so there the
// browser calls the frame at each display refresh and Run never returns: the caller's
// locals stay alive (emscripten keeps the stack of the caller), their destructors never run.
class MainLoop {
 public:
  static void Run(std::function<bool()> frame);
};

}  // namespace tumble
