/*
 * Runs the 3D part of a frame, passing the gathered light and the debug shapes to the renderer
 * before its Render call.
 */
#include "platform/render/SceneRenderer.h"

#include "platform/core/ProfileScope.h"
#include "platform/render/DebugDraw.h"

namespace tumble {

// Both are kept by reference and must outlive this object.
SceneRenderer::SceneRenderer(Window& window_, GlRenderer& renderer_) : window(window_), renderer(renderer_) {}

void SceneRenderer::Render(const Scene& scene) {
  ProfileScope timed("3D view");
  {
    ProfileScope gather("gather");
    renderList.Gather(scene, window.DrawableSize());
  }
  renderer.SetLight(renderList.light());
  for (const DebugDraw::Line& line : DebugDraw::lines()) renderer.DrawLine(line.from, line.to, line.color);
  for (const DebugDraw::Sphere& sphere : DebugDraw::spheres()) {
    renderer.DrawWireSphere(sphere.center, sphere.radius, sphere.color);
  }
  // Without this, shapes from earlier frames would be submitted again.
  DebugDraw::Clear();
  renderer.Render(renderList.view(), renderList.items());
}

}  // namespace tumble
