#pragma once

#include <string>

namespace tumble {

// What draws behind the current GL context.
class GlDriver {
 public:
  // GL_RENDERER; in the browser, whose WebGL says only "WebKit WebGL", the GPU or software
  // rasteriser behind it where the browser tells (WEBGL_debug_renderer_info).
  static std::string RendererName();
};

}  // namespace tumble
