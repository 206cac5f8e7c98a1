/*
 * Chooses the mesh for a bone, replaces the first material and registers the three lists for
 * reflection.
 */
#include "platform/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <utility>

namespace tumble {

// Further material slots keep their contents.
void SkinnedMeshRenderer::SetMaterial(std::shared_ptr<Material> value) {
  if (materials.empty()) materials.push_back(std::move(value));
  else materials.front() = std::move(value);
}

std::shared_ptr<Mesh> SkinnedMeshRenderer::MeshForBone(std::size_t index) const {
  // On an empty list, size() - 1 would wrap around; with two meshes, index 2 gives meshes[1].
  if (meshes.empty()) return nullptr;
  return meshes[std::min(index, meshes.size() - 1)];
}

void SkinnedMeshRenderer::Reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
  t.Field("bones", &SkinnedMeshRenderer::bones)
      .Field("meshes", &SkinnedMeshRenderer::meshes)
      .Field("materials", &SkinnedMeshRenderer::materials);
}

}  // namespace tumble
