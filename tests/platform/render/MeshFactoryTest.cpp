#include "platform/render/MeshFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"

namespace tumble {
namespace {

struct Extents {
  Vector3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vector3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
              -std::numeric_limits<float>::max()};
};

Extents Measure(const Mesh& mesh) {
  Extents e;
  for (const Vector3& p : mesh.positions) {
    for (int i = 0; i < 3; ++i) {
      e.min[i] = std::min(e.min[i], p[i]);
      e.max[i] = std::max(e.max[i], p[i]);
    }
  }
  return e;
}

// Signed volume by the divergence theorem: positive and right only for a closed mesh
// whose triangles all wind outwards.
float SignedVolume(const Mesh& mesh) {
  double volume = 0.0;
  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    const Vector3& a = mesh.positions[mesh.indices[i]];
    const Vector3& b = mesh.positions[mesh.indices[i + 1]];
    const Vector3& c = mesh.positions[mesh.indices[i + 2]];
    volume += Vector3::Dot(a, Vector3::Cross(b, c)) / 6.0;
  }
  return static_cast<float>(volume);
}

// Unit normals, and every triangle facing the way its vertex normals say.
void ExpectConsistentSurface(const Mesh& mesh, const std::string& name) {
  ASSERT_TRUE(mesh.IsValid()) << name;
  ASSERT_GT(mesh.TriangleCount(), 0u) << name;
  for (const Vector3& n : mesh.normals) {
    ASSERT_NEAR(n.magnitude(), 1.0f, 1e-4f) << name;
  }
  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    const Vector3 face = Vector3::Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    ASSERT_GT(face.sqrMagnitude(), 0.0f) << name << ": degenerate triangle " << i / 3;
    const Vector3 vertexNormals = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    ASSERT_GT(Vector3::Dot(face.normalized(), vertexNormals.normalized()), 0.2f)
        << name << ": triangle " << i / 3 << " winds against its normals";
  }
}

struct ShapeCase {
  std::string name;
  std::function<std::shared_ptr<Mesh>()> make;
  Vector3 halfExtents;
  float volume;  // 0 for open or self-overlapping meshes
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, IsAnOutwardSurfaceOfTheRightSize) {
  const ShapeCase& shape = GetParam();
  const std::shared_ptr<Mesh> mesh = shape.make();
  ExpectConsistentSurface(*mesh, shape.name);
  const Extents e = Measure(*mesh);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(e.max[i], shape.halfExtents[i], 1e-4f) << shape.name << " axis " << i;
    EXPECT_NEAR(e.min[i], -shape.halfExtents[i], 1e-4f) << shape.name << " axis " << i;
  }
  if (shape.volume > 0.0f) {
    // Tessellation loses a little volume, never gains it.
    const float v = SignedVolume(*mesh);
    EXPECT_LE(v, shape.volume * 1.0001f) << shape.name;
    EXPECT_GT(v, shape.volume * 0.97f) << shape.name;
  }
}

constexpr float kPi = Mathf::kPi;

INSTANTIATE_TEST_SUITE_P(
    MeshFactory, ShapeTest,
    ::testing::Values(
        ShapeCase{"Box", [] { return MeshFactory::Box({2, 1, 0.5f}); }, {1, 0.5f, 0.25f}, 1.0f},
        ShapeCase{"Sphere", [] { return MeshFactory::Sphere(0.5f, 48, 24); }, {0.5f, 0.5f, 0.5f},
                  4.0f / 3.0f * kPi * 0.125f},
        ShapeCase{"CapsuleY", [] { return MeshFactory::Capsule(0.3f, 2.0f, MeshFactory::Axis::Y, 48, 12); },
                  {0.3f, 1.0f, 0.3f}, kPi * 0.09f * 1.4f + 4.0f / 3.0f * kPi * 0.027f},
        ShapeCase{"CapsuleX", [] { return MeshFactory::Capsule(0.3f, 2.0f, MeshFactory::Axis::X, 48, 12); },
                  {1.0f, 0.3f, 0.3f}, kPi * 0.09f * 1.4f + 4.0f / 3.0f * kPi * 0.027f},
        ShapeCase{"CapsuleZ", [] { return MeshFactory::Capsule(0.3f, 2.0f, MeshFactory::Axis::Z, 48, 12); },
                  {0.3f, 0.3f, 1.0f}, kPi * 0.09f * 1.4f + 4.0f / 3.0f * kPi * 0.027f},
        // Shorter than its two caps: a sphere, not an inside-out capsule.
        ShapeCase{"CapsuleShorterThanCaps", [] { return MeshFactory::Capsule(0.5f, 0.4f, MeshFactory::Axis::Y, 48, 12); },
                  {0.5f, 0.5f, 0.5f}, 4.0f / 3.0f * kPi * 0.125f},
        ShapeCase{"Cylinder", [] { return MeshFactory::Cylinder(0.5f, 2.0f, 64); }, {0.5f, 1.0f, 0.5f}, kPi * 0.5f},
        ShapeCase{"Cone", [] { return MeshFactory::Cone(0.5f, 1.5f, 64); }, {0.5f, 0.75f, 0.5f},
                  kPi * 0.25f * 1.5f / 3.0f},
        ShapeCase{"Plane", [] { return MeshFactory::Plane(4, 2, 3); }, {2, 0, 1}, 0.0f},
        ShapeCase{"RoundedBox", [] { return MeshFactory::RoundedBox({1, 0.6f, 0.4f}, 0.1f); }, {0.5f, 0.3f, 0.2f},
                  0.0f}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(MeshFactory, FlatShapesHaveTheExpectedCounts) {
  const auto box = MeshFactory::Box({1, 1, 1});
  EXPECT_EQ(box->VertexCount(), 24u);
  EXPECT_EQ(box->indices.size(), 36u);
  const auto plane = MeshFactory::Plane(1, 1, 4);
  EXPECT_EQ(plane->VertexCount(), 25u);
  EXPECT_EQ(plane->indices.size(), 4u * 4u * 6u);
  for (const Vector3& n : plane->normals) EXPECT_EQ(n, Vector3::Up());
}

TEST(MeshFactory, RejectsSizesThatMakeNoShape) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_THROW(MeshFactory::Box({1, 0, 1}), std::invalid_argument);
  EXPECT_THROW(MeshFactory::Sphere(-1.0f), std::invalid_argument);
  EXPECT_THROW(MeshFactory::Sphere(nan), std::invalid_argument);
  EXPECT_THROW(MeshFactory::Capsule(0.5f, inf), std::invalid_argument);
  EXPECT_THROW(MeshFactory::Cylinder(0.0f, 1.0f), std::invalid_argument);
  EXPECT_THROW(MeshFactory::Cone(1.0f, -2.0f), std::invalid_argument);
  EXPECT_THROW(MeshFactory::Plane(1.0f, 0.0f), std::invalid_argument);
  EXPECT_THROW(MeshFactory::RoundedBox({1, 1, 1}, 0.0f), std::invalid_argument);
  // Too few segments is not an error: the shape still closes.
  ExpectConsistentSurface(*MeshFactory::Sphere(1.0f, 1, 1), "coarse sphere");
}

TEST(MeshFactory, MergePlacesEachPartAndKeepsItFacingOutwards) {
  const std::shared_ptr<const Mesh> box = MeshFactory::Box({1, 1, 1});
  const Vector3 offset{3, 0, 0};
  // Mirrored and non-uniformly scaled under a rotation: the cases that break naive
  // normal transforms and winding.
  const Matrix4x4 mirrored = Matrix4x4::TRS(offset, Quaternion::Euler(0, 30, 0), {-2, 1, 0.5f});
  const MeshPart parts[] = {{box, Matrix4x4::Identity()}, {box, mirrored}};
  const std::shared_ptr<Mesh> merged = MeshFactory::Merge(parts);

  ASSERT_EQ(merged->VertexCount(), 2 * box->VertexCount());
  ASSERT_EQ(merged->indices.size(), 2 * box->indices.size());
  ExpectConsistentSurface(*merged, "merged");
  // Each closed part contributes its own volume: 1 + |det| = 1 + 1.
  EXPECT_NEAR(SignedVolume(*merged), 2.0f, 1e-4f);
  for (std::size_t i = box->VertexCount(); i < merged->VertexCount(); ++i) {
    // Second part's vertices sit around its own centre...
    EXPECT_LT(Vector3::Distance(merged->positions[i], offset), 1.2f);
  }
  // ...and its normals are perpendicular to its faces despite the scale.
  for (std::size_t i = box->indices.size(); i < merged->indices.size(); i += 3) {
    const Vector3& a = merged->positions[merged->indices[i]];
    const Vector3& b = merged->positions[merged->indices[i + 1]];
    const Vector3& c = merged->positions[merged->indices[i + 2]];
    const Vector3 face = Vector3::Cross(b - a, c - a).normalized();
    EXPECT_NEAR(Vector3::Dot(face, merged->normals[merged->indices[i]]), 1.0f, 1e-4f);
  }
}

TEST(Mesh, IsValidRejectsMismatchedArraysAndStrayIndices) {
  Mesh mesh = *MeshFactory::Box({1, 1, 1});
  EXPECT_TRUE(mesh.IsValid());
  Mesh stray = mesh;
  stray.indices.back() = static_cast<std::uint32_t>(stray.positions.size());
  EXPECT_FALSE(stray.IsValid());
  Mesh partial = mesh;
  partial.indices.pop_back();
  EXPECT_FALSE(partial.IsValid());
  Mesh missingUvs = mesh;
  missingUvs.uvs.pop_back();
  EXPECT_FALSE(missingUvs.IsValid());
}

}  // namespace
}  // namespace tumble
