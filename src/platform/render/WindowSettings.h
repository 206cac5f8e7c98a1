#pragma once

#include <string>

namespace tumble {

struct WindowSettings {
  std::string title = "Tumble";
  // In window coordinates; on high-DPI screens the drawable has more pixels.
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool vsync = true;
  // Falls back to no multisampling when the driver refuses.
  int msaaSamples = 4;
};

}  // namespace tumble
