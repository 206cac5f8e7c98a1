#pragma once

#include <functional>

namespace tumble {

// Runs a windowed program's frame until the frame returns false. On the desktop that is a
// plain loop. A page must hand control back to the browser between frames, so there the
// browser calls the frame at each display refresh and Run does not return: it unwinds the
// callers' stack (their locals are destroyed) and the loop goes on. The frame must own, or
// reach through objects that outlive main(), everything it uses.
class MainLoop {
 public:
  static void Run(std::function<bool()> frame);
};

}  // namespace tumble
