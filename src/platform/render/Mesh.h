#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector3.h"
#include "platform/render/BoundingSphere.h"
#include "platform/render/TexCoord.h"

namespace tumble {

class LoadContext;

// Triangle mesh on the CPU. Every triangle (a, b, c) is wound so that (b - a) × (c - a)
// points out of the surface; the renderer accounts for the left-handed presentation.
struct Mesh {
  // A coarser version of the same shape, good enough while the mesh's bounding sphere
  // measures at most maxScreenRadius pixels (or shadow-map texels) in radius.
  struct Lod {
    std::shared_ptr<const Mesh> mesh;
    float maxScreenRadius = 0.0f;
  };

  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<TexCoord> uvs;
  std::vector<std::uint32_t> indices;
  // The renderer uploads a mesh once; whoever edits the arrays afterwards calls
  // MarkModified, which bumps this.
  std::uint64_t revision = 0;
  // Finest first.
  std::vector<Lod> lods;
  // This shape is `unit` stretched by unitScale along the axes: the renderer draws every
  // mesh of one unit, whatever its size, in one batch.
  std::shared_ptr<const Mesh> unit;
  Vector3 unitScale = Vector3::One();

  // A sphere around every position (the centre of their bounds), kept until the next
  // revision.
  BoundingSphere Bounds() const;
  // The coarsest version good enough at this radius on screen; nullptr when only this mesh
  // itself is.
  const Lod* CoarsestFor(float screenRadius) const;

  std::size_t VertexCount() const { return positions.size(); }
  std::size_t TriangleCount() const { return indices.size() / 3; }
  // Same-length attribute arrays, whole triangles, every index in range.
  bool IsValid() const;
  // Appends other transformed by transform; normals follow the inverse transpose and a
  // mirroring transform flips the winding so triangles still face outwards.
  void Append(const Mesh& other, const Matrix4x4& transform);
  // After editing the arrays: the next frame uploads them again, and the coarser versions
  // and the unit, which no longer match, are dropped.
  void MarkModified();

  // How scene data named it, for display.
  std::string name;

  // Scene data: a primitive name ("box", "sphere", "capsule", "cylinder", "cone",
  // "plane", "roundedBox") at its default size; a primitive with sizes,
  // {"primitive": "capsule", "radius": 0.3, "height": 1.8, "axis": "x"}; or a composite,
  // {"parts": [{"mesh": ..., "position": [...], "rotation": ..., "scale": [...]}]}.
  // Equal descriptions share one mesh. Throws FieldError saying what was expected.
  static std::shared_ptr<Mesh> FromSceneData(const nlohmann::json& data, LoadContext& context);
  std::string SceneDataName() const { return name; }

 private:
  mutable BoundingSphere bounds_;
  mutable std::uint64_t boundsRevision_ = ~std::uint64_t{0};
};

}  // namespace tumble
