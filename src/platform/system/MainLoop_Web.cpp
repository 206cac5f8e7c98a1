#include <emscripten.h>

#include <utility>

#include "platform/system/MainLoop.h"

namespace tumble {

namespace {

std::function<bool()>& Frame() {
  static std::function<bool()> frame;
  return frame;
}

void RunFrame() {
  if (!Frame()()) emscripten_cancel_main_loop();
}

}  // namespace

void MainLoop::Run(std::function<bool()> frame) {
  Frame() = std::move(frame);
  // 0 frames per second: at the browser's display refresh (requestAnimationFrame).
  emscripten_set_main_loop(&RunFrame, 0, 1);
}

}  // namespace tumble
