/*
 * Replaces a renderer's first material and registers its mesh and materials as reflected fields.
 */
#include "platform/render/MeshRenderer.h"

#include <utility>

namespace tumble {

void MeshRenderer::SetMaterial(std::shared_ptr<Material> value) {
  // Overlays after the first slot are kept.
  if (materials.empty()) materials.push_back(std::move(value));
  else materials.front() = std::move(value);
}

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
  t.Field("mesh", &MeshRenderer::mesh).Field("materials", &MeshRenderer::materials);
}

}  // namespace tumble
