/*
 * Names the GL renderer, trying the browser's unmasked name first and falling back to GL_RENDERER.
 */
#include "platform/render/GlDriver.h"

#include "platform/render/GlApi.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tumble {

#ifdef __EMSCRIPTEN__
namespace {

// Returns 0 and leaves out untouched when there is no name; a longer one is cut to fit size,
// terminator included.
EM_JS(int, UnmaskedWebGlRenderer, (char* out, int size), {
  var info = GLctx.getExtension("WEBGL_debug_renderer_info");
  var name = info ? GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) : null;
  if (!name) return 0;
  stringToUTF8(String(name), out, size);
  return 1;
});

}  // namespace
#endif

std::string GlDriver::RendererName() {
#ifdef __EMSCRIPTEN__
  char unmasked[256];
  if (UnmaskedWebGlRenderer(unmasked, sizeof unmasked) != 0) return unmasked;
#endif
  // glGetString gives null without a current context.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name != nullptr ? name : "an unnamed GL driver";
}

}  // namespace tumble
