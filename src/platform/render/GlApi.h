#pragma once

// The GL functions and the context the renderer is written for: OpenGL 3.3 core through
// libepoxy on the desktop, OpenGL ES 3.0 (WebGL 2) in the browser. The renderer keeps to
// what both offer; shaders are written once and get their version line from here.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace tumble::gl {

#ifdef __EMSCRIPTEN__
inline constexpr bool kInBrowser = true;
#else
inline constexpr bool kInBrowser = false;
#endif

// In the browser the page's frames are shown at the display's refresh (no swap interval),
// and the context is WebGL 2: OpenGL ES 3.0.
inline constexpr bool kEs = kInBrowser;
inline constexpr int kMajorVersion = 3;
inline constexpr int kMinorVersion = kEs ? 0 : 3;
inline constexpr const char* kShaderVersion = kEs ? "#version 300 es" : "#version 330 core";
// ES shaders have no default float precision in the fragment stage.
inline constexpr const char* kShaderHeader =
    kEs ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";

// Major * 10 + minor of the current context; the browser gives WebGL 2 or no context.
inline int ContextVersion() {
#ifdef __EMSCRIPTEN__
  return 30;
#else
  return epoxy_gl_version();
#endif
}

}  // namespace tumble::gl
