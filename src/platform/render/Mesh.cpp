#include "platform/render/Mesh.h"

namespace tumble {

bool Mesh::IsValid() const {
  if (normals.size() != positions.size() || uvs.size() != positions.size()) return false;
  if (indices.size() % 3 != 0) return false;
  for (const std::uint32_t i : indices) {
    if (i >= positions.size()) return false;
  }
  return true;
}

void Mesh::Append(const Mesh& other, const Matrix4x4& transform) {
  // Normals need the inverse transpose: rows of the inverse are its transposed columns.
  const Matrix4x4 inverse = transform.InverseAffine();
  const Vector3 c0 = transform.MultiplyVector(Vector3::Right());
  const Vector3 c1 = transform.MultiplyVector(Vector3::Up());
  const Vector3 c2 = transform.MultiplyVector(Vector3::Forward());
  const bool mirrored = Vector3::Dot(Vector3::Cross(c0, c1), c2) < 0.0f;

  const auto base = static_cast<std::uint32_t>(positions.size());
  positions.reserve(positions.size() + other.positions.size());
  normals.reserve(normals.size() + other.normals.size());
  for (const Vector3& p : other.positions) positions.push_back(transform.MultiplyPoint(p));
  for (const Vector3& n : other.normals) {
    const Vector3 t{inverse(0, 0) * n.x + inverse(1, 0) * n.y + inverse(2, 0) * n.z,
                    inverse(0, 1) * n.x + inverse(1, 1) * n.y + inverse(2, 1) * n.z,
                    inverse(0, 2) * n.x + inverse(1, 2) * n.y + inverse(2, 2) * n.z};
    normals.push_back(Vector3::Normalize(t));
  }
  uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
  indices.reserve(indices.size() + other.indices.size());
  for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    indices.push_back(base + other.indices[i]);
    indices.push_back(base + other.indices[mirrored ? i + 2 : i + 1]);
    indices.push_back(base + other.indices[mirrored ? i + 1 : i + 2]);
  }
  MarkModified();
}

}  // namespace tumble
