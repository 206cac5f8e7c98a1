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
  // Of the window's own framebuffer; falls back to none when the driver refuses. The
  // renderer multisamples its 3D view itself, as the graphics quality asks.
  int msaaSamples = 0;
};

}  // namespace tumble
