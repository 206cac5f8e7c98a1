#include "platform/render/MeshFactory.h"

#include <algorithm>
#include <cmath>
#include <map>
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

// A coarser version stands in while its chords stray at most this far from the true curve
// on screen, which the eye does not see.
constexpr float kChordErrorPixels = 0.5f;
// Coarser versions halve the segments down to this; a rounded box bends over at least one
// segment per eighth of a turn.
constexpr int kMinLodSegments = 6;
constexpr int kRoundedBoxMinSegments = 8;

// The largest radius on screen, in pixels, at which a circle of this many chords keeps
// within kChordErrorPixels.
float MaxCurveRadius(int segments) {
  return kChordErrorPixels / (1.0f - std::cos(Mathf::kPi / static_cast<float>(segments)));
}

// The shape at its own segment count, with coarser versions for when it is small on screen.
// curveRadius is the tightest curvature it approximates, which sets what a coarser version
// may stand in for; build makes the shape with a given segment count.
template <typename BuildFn>
std::shared_ptr<Mesh> WithLods(BuildFn build, int segments, float curveRadius, int minSegments = kMinLodSegments) {
  std::shared_ptr<Mesh> mesh = Share(build(segments));
  const float toBounds = mesh->Bounds().radius / curveRadius;
  for (int s = segments / 2; s >= minSegments; s /= 2) {
    mesh->lods.push_back({Share(build(s)), MaxCurveRadius(s) * toBounds});
  }
  return mesh;
}

// The unit shape of this kind, made once and kept: every mesh stretched from it draws in
// one batch.
template <typename MakeFn>
std::shared_ptr<const Mesh> Unit(const std::string& kind, MakeFn make) {
  static std::map<std::string, std::shared_ptr<const Mesh>> units;
  std::shared_ptr<const Mesh>& unit = units[kind];
  if (!unit) unit = make();
  return unit;
}

template <typename MakeFn>
std::shared_ptr<Mesh> Stretched(Mesh&& mesh, const std::string& kind, const Vector3& scale, MakeFn makeUnit) {
  std::shared_ptr<Mesh> shared = Share(std::move(mesh));
  shared->unit = Unit(kind, makeUnit);
  shared->unitScale = scale;
  return shared;
}

// A box's six faces, each by its outward normal and the way down its texture.
struct BoxFace {
  Vector3 normal;
  Vector3 down;
};
constexpr BoxFace kBoxFaces[] = {
    {{1, 0, 0}, {0, -1, 0}},  {{-1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {0, -1, 0}},
    {{0, 0, -1}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, -1}},  {{0, -1, 0}, {0, 0, 1}},
};

Mesh BuildBox(const Vector3& size) {
  Mesh mesh;
  for (const BoxFace& face : kBoxFaces) {
    const Vector3 across = Vector3::Cross(face.down, face.normal);
    AddGrid(mesh, 1, 1, [&](float row, float col) {
      const Vector3 unit = face.normal * 0.5f + across * (col - 0.5f) + face.down * (row - 0.5f);
      return SurfacePoint{Vector3::Scale(unit, size), face.normal, {col, 1.0f - row}};
    });
  }
  return mesh;
}

// Each face is a grid that runs flat across the face and bends over its edges through the
// eighth of a turn that reaches the diagonal, where the next face's grid takes over; so no
// triangle lies hidden inside and corners round as spheres do.
Mesh BuildRoundedBox(const Vector3& size, float r, int segments) {
  const int bend = std::max(1, segments / 8);
  const Vector3 inner = size * 0.5f - Vector3::One() * r;
  // Lines across a face whose flat part is 2·h wide, at equal angles round the bends.
  const auto lines = [&](float h) {
    std::vector<float> at;
    for (int k = 0; k <= bend; ++k) {
      at.push_back(-(h + r * std::tan(0.25f * Mathf::kPi * static_cast<float>(bend - k) / static_cast<float>(bend))));
    }
    for (int k = bend; k >= 0; --k) at.push_back(-at[static_cast<size_t>(k)]);
    return at;
  };
  const auto axisOf = [](const Vector3& v) { return std::fabs(v.x) > 0.5f ? 0 : (std::fabs(v.y) > 0.5f ? 1 : 2); };
  Mesh mesh;
  for (const BoxFace& face : kBoxFaces) {
    const Vector3 across = Vector3::Cross(face.down, face.normal);
    const int n = axisOf(face.normal), a = axisOf(across), d = axisOf(face.down);
    const std::vector<float> cols = lines(inner[a]);
    const std::vector<float> rows = lines(inner[d]);
    const int last = static_cast<int>(cols.size()) - 1;
    AddGrid(mesh, last, last, [&](float row, float col) {
      const float u = cols[static_cast<size_t>(std::lround(col * static_cast<float>(last)))];
      const float v = rows[static_cast<size_t>(std::lround(row * static_cast<float>(last)))];
      const Vector3 onCube = face.normal * (inner[n] + r) + across * u + face.down * v;
      // The nearest point of the inner box, then out along the way to the cube's point.
      Vector3 core;
      for (int i = 0; i < 3; ++i) core[i] = std::clamp(onCube[i], -inner[i], inner[i]);
      const Vector3 normal = Vector3::Normalize(onCube - core);
      return SurfacePoint{core + normal * r, normal, {0.5f + u / size[a], 0.5f - v / size[d]}};
    });
  }
  return mesh;
}

}  // namespace

std::shared_ptr<Mesh> MeshFactory::Box(const Vector3& size) {
  RequirePositive(size.x, "box width");
  RequirePositive(size.y, "box height");
  RequirePositive(size.z, "box depth");
  return Stretched(BuildBox(size), "box", size, [] { return Share(BuildBox(Vector3::One())); });
}

std::shared_ptr<Mesh> MeshFactory::Sphere(float radius, int segments, int rings) {
  RequirePositive(radius, "sphere radius");
  segments = std::max(3, segments);
  const auto sphere = [segments, rings](float r) {
    return WithLods(
        [r, segments, rings](int s) { return BuildCapsule(r, 0.0f, s, std::max(2, (rings * s / segments + 1) / 2)); },
        segments, r);
  };
  std::shared_ptr<Mesh> mesh = sphere(radius);
  mesh->unit = Unit("sphere " + std::to_string(segments) + " " + std::to_string(rings), [&] { return sphere(1.0f); });
  mesh->unitScale = Vector3::One() * radius;
  return mesh;
}

std::shared_ptr<Mesh> MeshFactory::Capsule(float radius, float height, Axis axis, int segments, int capRings) {
  RequirePositive(radius, "capsule radius");
  RequirePositive(height, "capsule height");
  segments = std::max(3, segments);
  const auto build = [=](int s) {
    Mesh mesh = BuildCapsule(radius, std::max(0.0f, height * 0.5f - radius), s, std::max(2, capRings * s / segments));
    if (axis == Axis::Y) return mesh;
    // A rotation, not a swizzle, so the winding stays outward.
    const Quaternion turn = axis == Axis::X ? Quaternion::AngleAxis(-90.0f, Vector3::Forward())
                                            : Quaternion::AngleAxis(90.0f, Vector3::Right());
    Mesh turned;
    turned.Append(mesh, Matrix4x4::TRS(Vector3::Zero(), turn, Vector3::One()));
    return turned;
  };
  return WithLods(build, segments, radius);
}

std::shared_ptr<Mesh> MeshFactory::Cylinder(float radius, float height, int segments) {
  RequirePositive(radius, "cylinder radius");
  RequirePositive(height, "cylinder height");
  const auto build = [radius, height](int s) {
    Mesh mesh;
    AddGrid(mesh, 1, s, [&](float row, float col) {
      const float phi = col * 2.0f * Mathf::kPi;
      const Vector3 n{std::cos(phi), 0.0f, std::sin(phi)};
      return SurfacePoint{Vector3{n.x * radius, height * (0.5f - row), n.z * radius}, n, {col, 1.0f - row}};
    });
    AddDisc(mesh, radius, height * 0.5f, true, s);
    AddDisc(mesh, radius, -height * 0.5f, false, s);
    return mesh;
  };
  return WithLods(build, std::max(3, segments), radius);
}

std::shared_ptr<Mesh> MeshFactory::Cone(float radius, float height, int segments) {
  RequirePositive(radius, "cone radius");
  RequirePositive(height, "cone height");
  const auto build = [radius, height](int s) {
    Mesh mesh;
    // The side's normal leans up by the slope: ∝ (h·cosφ, r, h·sinφ).
    AddGrid(mesh, 1, s, [&](float row, float col) {
      const float phi = col * 2.0f * Mathf::kPi;
      const float c = std::cos(phi);
      const float sn = std::sin(phi);
      return SurfacePoint{Vector3{c * radius * row, height * (0.5f - row), sn * radius * row},
                          Vector3{height * c, radius, height * sn}, {col, 1.0f - row}};
    });
    AddDisc(mesh, radius, -height * 0.5f, false, s);
    return mesh;
  };
  return WithLods(build, std::max(3, segments), radius);
}

std::shared_ptr<Mesh> MeshFactory::Plane(float width, float depth, int subdivisions) {
  RequirePositive(width, "plane width");
  RequirePositive(depth, "plane depth");
  subdivisions = std::max(1, subdivisions);
  const auto build = [subdivisions](float w, float d) {
    Mesh mesh;
    AddGrid(mesh, subdivisions, subdivisions, [&](float row, float col) {
      return SurfacePoint{Vector3{w * (col - 0.5f), 0.0f, d * (0.5f - row)}, Vector3::Up(), {col, 1.0f - row}};
    });
    return mesh;
  };
  return Stretched(build(width, depth), "plane " + std::to_string(subdivisions), {width, 1.0f, depth},
                   [&] { return Share(build(1.0f, 1.0f)); });
}

std::shared_ptr<Mesh> MeshFactory::RoundedBox(const Vector3& size, float radius, int segments) {
  RequirePositive(size.x, "rounded box width");
  RequirePositive(size.y, "rounded box height");
  RequirePositive(size.z, "rounded box depth");
  RequirePositive(radius, "rounded box radius");
  const float r = std::min(radius, 0.5f * std::min({size.x, size.y, size.z}));
  const auto build = [size, r](int s) { return BuildRoundedBox(size, r, s); };
  return WithLods(build, std::max(kRoundedBoxMinSegments, segments), r, kRoundedBoxMinSegments);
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
