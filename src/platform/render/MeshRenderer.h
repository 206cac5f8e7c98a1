#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/List.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace tumble {

// Draws one mesh at its object's transform. The first material is the surface; each
// further one draws the mesh again over it, as an overlay.
class MeshRenderer : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  List<std::shared_ptr<Material>> materials;

  // The first slot, which re-skinning replaces.
  std::shared_ptr<Material> material() const { return materials.empty() ? nullptr : materials.front(); }
  void SetMaterial(std::shared_ptr<Material> value);

  static void Reflect(TypeBuilder<MeshRenderer>& t);
};

}  // namespace tumble
