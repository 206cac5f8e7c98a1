#pragma once

#include <string>

namespace tumble {

struct GlRendererSettings {
  // Texels along each side of the square shadow map.
  int shadowMapSize = 2048;
  // Material texture paths are resolved inside this folder and may not leave it.
  std::string textureRoot = ".";
};

}  // namespace tumble
