#include "platform/render/MeshFactory.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"

namespace tumble {

namespace {

struct SurfacePoint {
  Vector3 position;
  Vector3 normal;
  TexCoord uv;
};

void RequirePositive(float value, const char* what) {
  if (!std::isfinite(value) || value <= 0.0f) {
    throw std::invalid_argument(std::string("MeshFactory: ") + what + " must be positive and finite, got " +
                                std::to_string(value));
  }
}

// Adds a (rows+1)×(cols+1) vertex grid. The surface function must be parametrised so
// that ∂/∂col × ∂/∂row points outwards; triangles that collapse (at poles and apexes)
// are left out.
template <typename SurfaceFn>
void AddGrid(Mesh& mesh, int rows, int cols, SurfaceFn surface) {
  const auto base = static_cast<std::uint32_t>(mesh.positions.size());
  for (int i = 0; i <= rows; ++i) {
    for (int j = 0; j <= cols; ++j) {
      const SurfacePoint p = surface(static_cast<float>(i) / static_cast<float>(rows),
                                     static_cast<float>(j) / static_cast<float>(cols));
      mesh.positions.push_back(p.position);
      mesh.normals.push_back(Vector3::Normalize(p.normal));
      mesh.uvs.push_back(p.uv);
    }
  }
  const auto at = [&](int i, int j) { return base + static_cast<std::uint32_t>(i * (cols + 1) + j); };
  const auto addTriangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vector3 cross = Vector3::Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    if (cross.sqrMagnitude() < 1e-14f) return;
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  };
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      addTriangle(at(i, j), at(i, j + 1), at(i + 1, j));
      addTriangle(at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    }
  }
}

// A flat disc at height y facing up (+y) or down.
void AddDisc(Mesh& mesh, float radius, float y, bool facingUp, int segments) {
  const auto centre = static_cast<std::uint32_t>(mesh.positions.size());
  const Vector3 normal = facingUp ? Vector3::Up() : Vector3::Down();
  mesh.positions.push_back({0.0f, y, 0.0f});
  mesh.normals.push_back(normal);
  mesh.uvs.push_back({0.5f, 0.5f});
  for (int j = 0; j <= segments; ++j) {
    const float phi = 2.0f * Mathf::kPi * static_cast<float>(j) / static_cast<float>(segments);
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    mesh.positions.push_back({radius * c, y, radius * s});
    mesh.normals.push_back(normal);
    mesh.uvs.push_back({0.5f + 0.5f * c, 0.5f + 0.5f * s});
  }
  for (int j = 0; j < segments; ++j) {
    const auto rim = centre + 1 + static_cast<std::uint32_t>(j);
    if (facingUp) {
      mesh.indices.insert(mesh.indices.end(), {centre, rim + 1, rim});
    } else {
      mesh.indices.insert(mesh.indices.end(), {centre, rim, rim + 1});
    }
  }
}

// A sphere of radius r split at the equator with its halves pushed ±halfLength along
// y; halfLength 0 is a plain sphere without a seam at the equator.
Mesh BuildCapsule(float r, float halfLength, int segments, int capRings) {
  Mesh mesh;
  const float arc = Mathf::kPi * r * 0.5f;
  const float totalLength = 2.0f * arc + 2.0f * halfLength;
  const auto capSurface = [&](bool top) {
    return [&, top](float row, float col) {
      const float theta = (top ? row : 1.0f + row) * Mathf::kPi * 0.5f;
      const float phi = col * 2.0f * Mathf::kPi;
      const Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      const float centreY = top ? halfLength : -halfLength;
      const float travelled = top ? row * arc : arc + 2.0f * halfLength + row * arc;
      return SurfacePoint{Vector3{n.x * r, centreY + n.y * r, n.z * r}, n, {col, 1.0f - travelled / totalLength}};
    };
  };
  AddGrid(mesh, capRings, segments, capSurface(true));
  if (halfLength > 0.0f) {
    AddGrid(mesh, 1, segments, [&](float row, float col) {
      const float phi = col * 2.0f * Mathf::kPi;
      const Vector3 n{std::cos(phi), 0.0f, std::sin(phi)};
      const float y = halfLength - row * 2.0f * halfLength;
      return SurfacePoint{Vector3{n.x * r, y, n.z * r}, n, {col, 1.0f - (arc + row * 2.0f * halfLength) / totalLength}};
    });
  }
  AddGrid(mesh, capRings, segments, capSurface(false));
  return mesh;
}

std::shared_ptr<Mesh> Share(Mesh&& mesh) { return std::make_shared<Mesh>(std::move(mesh)); }

}  // namespace

std::shared_ptr<Mesh> MeshFactory::Box(const Vector3& size) {
  RequirePositive(size.x, "box width");
  RequirePositive(size.y, "box height");
  RequirePositive(size.z, "box depth");
  struct Face {
    Vector3 normal;
    Vector3 down;
  };
  static constexpr Face kFaces[] = {
      {{1, 0, 0}, {0, -1, 0}},  {{-1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {0, -1, 0}},
      {{0, 0, -1}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, -1}},  {{0, -1, 0}, {0, 0, 1}},
  };
  Mesh mesh;
  for (const Face& face : kFaces) {
    const Vector3 across = Vector3::Cross(face.down, face.normal);
    AddGrid(mesh, 1, 1, [&](float row, float col) {
      const Vector3 unit = face.normal * 0.5f + across * (col - 0.5f) + face.down * (row - 0.5f);
      return SurfacePoint{Vector3::Scale(unit, size), face.normal, {col, 1.0f - row}};
    });
  }
  return Share(std::move(mesh));
}

std::shared_ptr<Mesh> MeshFactory::Sphere(float radius, int segments, int rings) {
  RequirePositive(radius, "sphere radius");
  const int halfRings = std::max(2, (rings + 1) / 2);
  return Share(BuildCapsule(radius, 0.0f, std::max(3, segments), halfRings));
}

std::shared_ptr<Mesh> MeshFactory::Capsule(float radius, float height, Axis axis, int segments, int capRings) {
  RequirePositive(radius, "capsule radius");
  RequirePositive(height, "capsule height");
  Mesh mesh = BuildCapsule(radius, std::max(0.0f, height * 0.5f - radius), std::max(3, segments), std::max(2, capRings));
  if (axis == Axis::Y) return Share(std::move(mesh));
  // A rotation, not a swizzle, so the winding stays outward.
  const Quaternion turn = axis == Axis::X ? Quaternion::AngleAxis(-90.0f, Vector3::Forward())
                                          : Quaternion::AngleAxis(90.0f, Vector3::Right());
  Mesh turned;
  turned.Append(mesh, Matrix4x4::TRS(Vector3::Zero(), turn, Vector3::One()));
  return Share(std::move(turned));
}

std::shared_ptr<Mesh> MeshFactory::Cylinder(float radius, float height, int segments) {
  RequirePositive(radius, "cylinder radius");
  RequirePositive(height, "cylinder height");
  segments = std::max(3, segments);
  Mesh mesh;
  AddGrid(mesh, 1, segments, [&](float row, float col) {
    const float phi = col * 2.0f * Mathf::kPi;
    const Vector3 n{std::cos(phi), 0.0f, std::sin(phi)};
    return SurfacePoint{Vector3{n.x * radius, height * (0.5f - row), n.z * radius}, n, {col, 1.0f - row}};
  });
  AddDisc(mesh, radius, height * 0.5f, true, segments);
  AddDisc(mesh, radius, -height * 0.5f, false, segments);
  return Share(std::move(mesh));
}

std::shared_ptr<Mesh> MeshFactory::Cone(float radius, float height, int segments) {
  RequirePositive(radius, "cone radius");
  RequirePositive(height, "cone height");
  segments = std::max(3, segments);
  Mesh mesh;
  // The side's normal leans up by the slope: ∝ (h·cosφ, r, h·sinφ).
  AddGrid(mesh, 1, segments, [&](float row, float col) {
    const float phi = col * 2.0f * Mathf::kPi;
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    return SurfacePoint{Vector3{c * radius * row, height * (0.5f - row), s * radius * row},
                        Vector3{height * c, radius, height * s}, {col, 1.0f - row}};
  });
  AddDisc(mesh, radius, -height * 0.5f, false, segments);
  return Share(std::move(mesh));
}

std::shared_ptr<Mesh> MeshFactory::Plane(float width, float depth, int subdivisions) {
  RequirePositive(width, "plane width");
  RequirePositive(depth, "plane depth");
  subdivisions = std::max(1, subdivisions);
  Mesh mesh;
  AddGrid(mesh, subdivisions, subdivisions, [&](float row, float col) {
    return SurfacePoint{Vector3{width * (col - 0.5f), 0.0f, depth * (0.5f - row)}, Vector3::Up(), {col, 1.0f - row}};
  });
  return Share(std::move(mesh));
}

std::shared_ptr<Mesh> MeshFactory::RoundedBox(const Vector3& size, float radius, int segments) {
  RequirePositive(size.x, "rounded box width");
  RequirePositive(size.y, "rounded box height");
  RequirePositive(size.z, "rounded box depth");
  RequirePositive(radius, "rounded box radius");
  const float r = std::min(radius, 0.5f * std::min({size.x, size.y, size.z}));
  const Vector3 inner = size - Vector3::One() * (2.0f * r);
  const Vector3 half = inner * 0.5f;
  segments = std::max(4, segments);
  const float tiny = 1e-4f;
  const auto positive = [tiny](float v) { return std::max(v, tiny); };

  std::vector<MeshPart> parts;
  // Three slabs make the flat faces; each one reaches out by r along one axis.
  parts.push_back({Box({size.x, positive(inner.y), positive(inner.z)}), Matrix4x4::Identity()});
  parts.push_back({Box({positive(inner.x), size.y, positive(inner.z)}), Matrix4x4::Identity()});
  parts.push_back({Box({positive(inner.x), positive(inner.y), size.z}), Matrix4x4::Identity()});

  const std::shared_ptr<const Mesh> corner = Sphere(r, segments, segments / 2);
  for (int i = 0; i < 8; ++i) {
    const Vector3 at{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
    parts.push_back({corner, Matrix4x4::Translate(at)});
  }
  // Four rods along each axis, one on every edge parallel to it.
  const Quaternion rodTurns[] = {Quaternion::AngleAxis(-90.0f, Vector3::Forward()), Quaternion::Identity(),
                                 Quaternion::AngleAxis(90.0f, Vector3::Right())};
  for (int axis = 0; axis < 3; ++axis) {
    if (inner[axis] <= tiny) continue;
    const std::shared_ptr<const Mesh> rod = Cylinder(r, inner[axis], segments);
    const int p = (axis + 1) % 3;
    const int q = (axis + 2) % 3;
    for (int i = 0; i < 4; ++i) {
      Vector3 at;
      at[p] = (i & 1) ? half[p] : -half[p];
      at[q] = (i & 2) ? half[q] : -half[q];
      parts.push_back({rod, Matrix4x4::TRS(at, rodTurns[axis], Vector3::One())});
    }
  }
  return Merge(parts);
}

std::shared_ptr<Mesh> MeshFactory::Merge(std::span<const MeshPart> parts) {
  auto merged = std::make_shared<Mesh>();
  // Room for every part at once: Append reserves what one part needs, which alone would
  // copy the whole mesh again at each part.
  std::size_t vertices = 0;
  std::size_t indices = 0;
  for (const MeshPart& part : parts) {
    if (!part.mesh) continue;
    vertices += part.mesh->positions.size();
    indices += part.mesh->indices.size();
  }
  merged->positions.reserve(vertices);
  merged->normals.reserve(vertices);
  merged->uvs.reserve(vertices);
  merged->indices.reserve(indices);
  for (const MeshPart& part : parts) {
    if (part.mesh) merged->Append(*part.mesh, part.transform);
  }
  return merged;
}

}  // namespace tumble
