#pragma once

#include "platform/render/GlRenderer.h"
#include "platform/render/RenderList.h"
#include "platform/render/Window.h"

namespace tumble {

class Scene;

// Draws a scene's frame into the window: gathers it, hands it with this frame's
// DebugDraw primitives to the GL renderer, then clears those primitives. 2D and the
// buffer swap are left to the caller.
class SceneRenderer {
 public:
  SceneRenderer(Window& window, GlRenderer& renderer);

  void Render(const Scene& scene);
  const RenderList& list() const { return renderList; }

 private:
  Window& window;
  GlRenderer& renderer;
  RenderList renderList;
};

}  // namespace tumble
