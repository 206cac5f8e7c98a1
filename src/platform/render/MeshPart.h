#pragma once

#include <memory>

#include "platform/core/Matrix4x4.h"
#include "platform/render/Mesh.h"

namespace tumble {

// One piece of a composite mesh, placed by transform in the composite's space.
struct MeshPart {
  std::shared_ptr<const Mesh> mesh;
  Matrix4x4 transform;
};

}  // namespace tumble
