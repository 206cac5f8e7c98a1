/*
 * Calls the frame in a plain loop that blocks until it returns false.
 */
#include "platform/system/MainLoop.h"

namespace tumble {

void MainLoop::Run(std::function<bool()> frame) {
  while (frame()) {
  }
}

}  // namespace tumble
