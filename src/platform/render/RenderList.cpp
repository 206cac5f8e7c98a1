/*
 * Collects what one frame needs from a scene: the camera's view, one light and a flat list of draw
 * items. Gather settles the camera first and stops there without one, leaving the list empty.
 * Otherwise it takes the light, then walks the plain renderers and the skinned ones, both adding
 * their items through AddWithMaterials.
 */
#include "platform/render/RenderList.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace tumble {

namespace {

// A mesh with two materials gives two items, in the materials' order; null materials are skipped,
// and an empty list draws nothing.
void AddWithMaterials(std::vector<DrawItem>& items, const std::shared_ptr<Mesh>& mesh,
                      const List<std::shared_ptr<Material>>& materials, const Matrix4x4& model) {
  if (!mesh) return;
  for (const std::shared_ptr<Material>& material : materials) {
    if (material) items.push_back({mesh, material, model});
  }
}

}  // namespace

void RenderList::Gather(const Scene& scene, ScreenSize drawable) {
  drawItems.clear();
  renderView = RenderView{};

  Camera* viewer = Camera::main();
  if (viewer == nullptr && !Camera::allCameras().empty()) viewer = Camera::allCameras().front();
  camera = viewer != nullptr;
  if (!camera) {
    renderView.clear = Color::Black();
    return;
  }
  // A drawable without height gets a square aspect instead of a division by zero.
  const float aspect =
      drawable.height > 0 ? static_cast<float>(drawable.width) / static_cast<float>(drawable.height) : 1.0f;
  renderView.view = viewer->ViewMatrix();
  renderView.projection = viewer->ProjectionMatrix(aspect);
  renderView.clear = viewer->backgroundColor;
  renderView.fogStart = viewer->fogStart;
  renderView.fogEnd = viewer->fogEnd;

  sun = DirectionalLight{};
  // Without an enabled light the scene has no sun and no shadows; otherwise the first enabled one
  // found wins and the rest are ignored.
  sun.intensity = 0.0f;
  sun.castsShadows = false;
  for (Light* light : scene.FindObjectsByType<Light>()) {
    if (light->enabled()) {
      sun = light->ToDirectionalLight();
      break;
    }
  }

  for (MeshRenderer* renderer : scene.FindObjectsByType<MeshRenderer>()) {
    if (!renderer->enabled()) continue;
    AddWithMaterials(drawItems, renderer->mesh, renderer->materials, renderer->transform().localToWorldMatrix());
  }
  for (SkinnedMeshRenderer* renderer : scene.FindObjectsByType<SkinnedMeshRenderer>()) {
    if (!renderer->enabled()) continue;
    for (std::size_t i = 0; i < renderer->bones.size(); ++i) {
      // A bone that was never set or has been destroyed leaves a gap, not an error:
      // drawing must not stop the frame.
      const Transform* bone = renderer->bones.at(i).TryGet();
      // Bones are objects of their own, so each one's active state is checked apart from the
      // renderer's.
      if (bone == nullptr || !bone->gameObject().activeInHierarchy()) continue;
      AddWithMaterials(drawItems, renderer->MeshForBone(i), renderer->materials, bone->localToWorldMatrix());
    }
  }
}

}  // namespace tumble
