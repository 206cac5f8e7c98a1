#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/List.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace tumble {

// A body that follows its bones: each bone shows a mesh at the bone's own transform, so
// the figure moves however physics or animation moves the bones. Bone i shows meshes[i],
// or the last mesh when there are fewer meshes than bones. Every bone shares the
// materials; the first slot is the skin that re-skinning replaces.
class SkinnedMeshRenderer : public Component {
 public:
  List<Ref<Transform>> bones;
  List<std::shared_ptr<Mesh>> meshes;
  List<std::shared_ptr<Material>> materials;

  std::shared_ptr<Material> material() const { return materials.empty() ? nullptr : materials.front(); }
  void SetMaterial(std::shared_ptr<Material> value);
  // The mesh bone index shows, or null when there are no meshes.
  std::shared_ptr<Mesh> MeshForBone(std::size_t index) const;

  static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t);
};

}  // namespace tumble
