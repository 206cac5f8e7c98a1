#pragma once

#include <memory>

#include "platform/core/Matrix4x4.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace tumble {

// One mesh to draw this frame with its material, placed by model (local to world).
struct DrawItem {
  std::shared_ptr<const Mesh> mesh;
  std::shared_ptr<const Material> material;
  Matrix4x4 model;
};

}  // namespace tumble
