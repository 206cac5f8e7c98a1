#pragma once

#include <string>

#include "platform/render/GraphicsQuality.h"

namespace tumble {

struct GlRendererSettings {
  // Auto: high on a desktop GPU, medium on GL ES (a phone), low on a software rasteriser;
  // GlRenderer::graphics() says what was chosen.
  GraphicsQuality quality = GraphicsQuality::Auto;
  // Material texture paths are resolved inside this folder and may not leave it.
  std::string textureRoot = ".";
};

}  // namespace tumble
