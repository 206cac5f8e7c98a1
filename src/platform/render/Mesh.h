#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector3.h"
#include "platform/render/TexCoord.h"

namespace tumble {

// Triangle mesh on the CPU. Every triangle (a, b, c) is wound so that (b - a) × (c - a)
// points out of the surface; the renderer accounts for the left-handed presentation.
struct Mesh {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<TexCoord> uvs;
  std::vector<std::uint32_t> indices;
  // The renderer uploads a mesh once; whoever edits the arrays afterwards bumps this so
  // the next frame uploads again.
  std::uint64_t revision = 0;

  std::size_t VertexCount() const { return positions.size(); }
  std::size_t TriangleCount() const { return indices.size() / 3; }
  // Same-length attribute arrays, whole triangles, every index in range.
  bool IsValid() const;
  // Appends other transformed by transform; normals follow the inverse transpose and a
  // mirroring transform flips the winding so triangles still face outwards.
  void Append(const Mesh& other, const Matrix4x4& transform);
  void MarkModified() { ++revision; }
};

}  // namespace tumble
