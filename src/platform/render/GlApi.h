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
// The page's frames are shown by the browser at the display's refresh: no swap interval.
inline constexpr bool kInBrowser = true;
inline constexpr bool kEs = true;
inline constexpr int kMajorVersion = 3;
inline constexpr int kMinorVersion = 0;
// ES shaders have no default float precision in the fragment stage.
inline constexpr const char* kShaderHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
inline constexpr const char* kShaderVersion = "#version 300 es";
// The browser gives WebGL 2 or no context at all.
inline int ContextVersion() { return 30; }
#else
inline constexpr bool kInBrowser = false;
inline constexpr bool kEs = false;
inline constexpr int kMajorVersion = 3;
inline constexpr int kMinorVersion = 3;
inline constexpr const char* kShaderHeader = "#version 330 core\n";
inline constexpr const char* kShaderVersion = "#version 330 core";
// Major * 10 + minor of the current context.
inline int ContextVersion() { return epoxy_gl_version(); }
#endif

}  // namespace tumble::gl
