/*
 * Builds each primitive mesh and checks it as geometry, without a GPU: extents, winding, normals,
 * enclosed volume and the chain of coarser versions. The parameterised shape test runs one set of
 * checks over a table of shapes, each giving its half extents and, where it is closed, its exact
 * volume. The remaining tests cover what the table cannot: sharing of unit shapes, exact counts,
 * rejected sizes, merging under a mirrored transform, and the validity check that the surface
 * checks rely on.
 */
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

// Starts inside out, with min above max, so the first vertex replaces both. A mesh without
// vertices leaves it that way.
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
  // Each triangle forms a tetrahedron with the origin, and its signed sixth of a triple product is
  // added up. Parts lying outside the mesh cancel between near and far faces, so the origin need
  // not be inside. The sum is kept in double because many small terms of both signs meet.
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
  // Validity comes first because the loops below index positions and normals without checks. A
  // failed ASSERT returns from this helper only; the calling test carries on.
  ASSERT_TRUE(mesh.IsValid()) << name;
  ASSERT_GT(mesh.TriangleCount(), 0u) << name;
  for (const Vector3& n : mesh.normals) {
    ASSERT_NEAR(n.magnitude(), 1.0f, 1e-4f) << name;
  }
  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    const Vector3 face = Vector3::Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    // Must precede the normalisation below, since a triangle without area has no direction to
    // compare.
    ASSERT_GT(face.sqrMagnitude(), 0.0f) << name << ": degenerate triangle " << i / 3;
    const Vector3 vertexNormals = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    // Smooth shapes share normals that lean away from the flat face, so the limit is loose: 0.2
    // allows about 78 degrees. A reversed triangle gives a negative value and still fails.
    ASSERT_GT(Vector3::Dot(face.normalized(), vertexNormals.normalized()), 0.2f)
        << name << ": triangle " << i / 3 << " winds against its normals";
  }
}

// One row of the shape table. The mesh is made by a function so that it is built inside the
// running test, where a throw is reported against that shape.
struct ShapeCase {
  std::string name;
  std::function<std::shared_ptr<Mesh>()> make;
  Vector3 halfExtents;
  float volume;  // 0 for open or self-overlapping meshes
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, IsAConsistentOutwardSurfaceOfTheRightSize) {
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
    // The upper limit leaves only rounding error, while the lower one allows for flat facets: a
    // 64-sided prism inscribed in a cylinder keeps about 99.8% of its volume. A mesh with inward
    // winding would come out negative and fail here.
    EXPECT_LE(v, shape.volume * 1.0001f) << shape.name;
    EXPECT_GT(v, shape.volume * 0.97f) << shape.name;
  }
  // Coarser versions: sound surfaces of the same shape, each cheaper than the one before and
  // for smaller sizes on screen.
  const BoundingSphere bounds = mesh->Bounds();
  const Mesh* finer = mesh.get();
  // Starts at the largest float so the first coarser version passes the "smaller than the one
  // before" check.
  float finerRadius = std::numeric_limits<float>::max();
  for (const Mesh::Lod& lod : mesh->lods) {
    const std::string name = shape.name + " lod of " + std::to_string(lod.mesh->TriangleCount()) + " triangles";
    ExpectConsistentSurface(*lod.mesh, name);
    EXPECT_LT(lod.mesh->TriangleCount(), finer->TriangleCount()) << name;
    EXPECT_LT(lod.maxScreenRadius, finerRadius) << name;
    EXPECT_GT(lod.maxScreenRadius, 1.0f) << name;
    for (const Vector3& p : lod.mesh->positions) ASSERT_LE((p - bounds.centre).magnitude(), bounds.radius * 1.0001f) << name;
    // The limit is inclusive: at exactly its maxScreenRadius this version is chosen, and 1% above
    // it the choice falls back to the next finer one. A null result stands for the full mesh,
    // which is why it is mapped to mesh.get() before comparing.
    EXPECT_EQ(mesh->CoarsestFor(lod.maxScreenRadius), &lod) << name;
    const Mesh::Lod* larger = mesh->CoarsestFor(lod.maxScreenRadius * 1.01f);
    EXPECT_EQ(larger == nullptr ? mesh.get() : larger->mesh.get(), finer) << name;
    finer = lod.mesh.get();
    finerRadius = lod.maxScreenRadius;
  }
  // Size zero must pick the last version in the list, or the mesh itself when it has none; finer
  // holds whichever that is after the loop.
  const Mesh::Lod* tiny = mesh->CoarsestFor(0.0f);
  EXPECT_EQ(tiny == nullptr ? mesh.get() : tiny->mesh.get(), finer);
}

constexpr float kPi = Mathf::kPi;

// Volumes are worked out by hand. A capsule's length includes its caps: radius 0.3 and length 2
// leave a straight part of 1.4, plus one whole sphere from the two caps. The rounded box adds to
// its inner 0.064 a 0.1-thick slab on each face, quarter cylinders along the edges that make one
// full cylinder per axis (0.8 + 0.4 + 0.2 = 1.4 long), and eight corner pieces that make one
// sphere. A radius of 0.7 on a unit cube is cut to the half width of 0.5.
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
        // The inner 0.8 × 0.4 × 0.2 box grown by the radius in every direction.
        ShapeCase{"RoundedBox", [] { return MeshFactory::RoundedBox({1, 0.6f, 0.4f}, 0.1f); }, {0.5f, 0.3f, 0.2f},
                  0.064f + 0.2f * (0.32f + 0.08f + 0.16f) + kPi * 0.01f * 1.4f + 4.0f / 3.0f * kPi * 0.001f},
        // Rounded to a sphere: the flat parts have no width.
        ShapeCase{"RoundedBoxAllRound", [] { return MeshFactory::RoundedBox({1, 1, 1}, 0.7f, 32); },
                  {0.5f, 0.5f, 0.5f}, 4.0f / 3.0f * kPi * 0.125f}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(MeshFactory, CurvedShapesComeWithCoarserVersionsAndFlatOnesWithout) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    size_t lods;
  };
  const Case cases[] = {
      {"sphere", MeshFactory::Sphere(0.5f), 2},      {"capsule", MeshFactory::Capsule(0.1f, 0.5f), 2},
      {"cylinder", MeshFactory::Cylinder(0.5f, 1), 2}, {"cone", MeshFactory::Cone(0.5f, 1), 2},
      {"rounded box", MeshFactory::RoundedBox({1, 1, 1}, 0.05f), 1}, {"box", MeshFactory::Box({1, 1, 1}), 0},
      {"plane", MeshFactory::Plane(1, 1), 0},
  };
  // The counts are for the default tessellation. Flat shapes have no curve to simplify, so they
  // must carry no coarser versions.
  for (const Case& c : cases) EXPECT_EQ(c.mesh->lods.size(), c.lods) << c.name;
  // A crate-like box draws its faces once: nothing hidden inside it.
  EXPECT_LE(MeshFactory::RoundedBox({1, 1, 1}, 0.05f)->TriangleCount(), 300u);
}

TEST(MeshFactory, BoxesSpheresAndPlanesAreTheirUnitShapeStretched) {
  const std::shared_ptr<Mesh> meshes[] = {MeshFactory::Box({2, 0.5f, 3}), MeshFactory::Sphere(0.7f, 12, 6),
                                          MeshFactory::Plane(4, 6, 2)};
  // A mesh that is a stretched unit shape can be drawn from the unit's buffers, provided vertex
  // order and indices agree exactly. That is why vertices are compared one by one and not as a
  // set.
  for (const std::shared_ptr<Mesh>& mesh : meshes) {
    ASSERT_NE(mesh->unit, nullptr);
    ASSERT_EQ(mesh->unit->VertexCount(), mesh->VertexCount());
    for (size_t i = 0; i < mesh->VertexCount(); ++i) {
      const Vector3 stretched = Vector3::Scale(mesh->unit->positions[i], mesh->unitScale);
      ASSERT_NEAR((stretched - mesh->positions[i]).magnitude(), 0.0f, 1e-5f) << "vertex " << i;
    }
    EXPECT_EQ(mesh->unit->indices, mesh->indices);
  }
  // Compares pointers, not contents: both boxes must refer to the same unit object.
  EXPECT_EQ(MeshFactory::Box({5, 5, 5})->unit, meshes[0]->unit) << "one unit box for every size";
  // An edited mesh is no longer its unit shape, nor are its coarser versions like it.
  meshes[1]->positions[0] = Vector3::Zero();
  // The arrays are public and written directly, so MarkModified has to follow such an edit. The
  // test expects it to drop both the unit shape and the coarser versions.
  meshes[1]->MarkModified();
  EXPECT_EQ(meshes[1]->unit, nullptr);
  EXPECT_TRUE(meshes[1]->lods.empty());
}

TEST(MeshFactory, FlatShapesHaveTheExpectedCounts) {
  const auto box = MeshFactory::Box({1, 1, 1});
  // Six faces with four corners of their own, since a corner shared between faces could not hold
  // three different normals. The indices are 6 faces × 2 triangles × 3.
  EXPECT_EQ(box->VertexCount(), 24u);
  EXPECT_EQ(box->indices.size(), 36u);
  const auto plane = MeshFactory::Plane(1, 1, 4);
  // Four cells a side need five vertices a side, so 5 × 5 = 25; each of the 16 cells takes two
  // triangles.
  EXPECT_EQ(plane->VertexCount(), 25u);
  EXPECT_EQ(plane->indices.size(), 4u * 4u * 6u);
  for (const Vector3& n : plane->normals) EXPECT_EQ(n, Vector3::Up());
}

TEST(MeshFactory, RejectsSizesThatMakeNoShape) {
  // NaN and infinity need separate cases: NaN fails every ordered comparison, so a test for "size
  // <= 0" would let it through, and infinity is greater than zero.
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
  // The scale (-2, 1, 0.5) has determinant -1: the size of the volume stays 1, but the mirroring
  // reverses every triangle unless Merge turns the winding back.
  const MeshPart parts[] = {{box, Matrix4x4::Identity()}, {box, mirrored}};
  const std::shared_ptr<Mesh> merged = MeshFactory::Merge(parts);

  ASSERT_EQ(merged->VertexCount(), 2 * box->VertexCount());
  ASSERT_EQ(merged->indices.size(), 2 * box->indices.size());
  ExpectConsistentSurface(*merged, "merged");
  // Each closed part contributes its own volume: 1 + |det| = 1 + 1.
  EXPECT_NEAR(SignedVolume(*merged), 2.0f, 1e-4f);
  // Parts are appended in order, so the second one starts right after the first box's vertices.
  // Its half extents are 1, 0.5 and 0.25, which puts a corner about 1.146 from the centre, just
  // inside the 1.2 limit.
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
    // The box is flat-shaded, so a triangle's three corners share one normal and checking the
    // first is enough.
    EXPECT_NEAR(Vector3::Dot(face, merged->normals[merged->indices[i]]), 1.0f, 1e-4f);
  }
}

TEST(Mesh, IsValidRejectsMismatchedArraysAndStrayIndices) {
  // Each variant below is a copy of this good mesh with one thing broken, so a rejection can come
  // only from that one.
  Mesh mesh = *MeshFactory::Box({1, 1, 1});
  EXPECT_TRUE(mesh.IsValid());
  Mesh stray = mesh;
  // Equal to the vertex count, the smallest index out of range: 24 when the valid ones are 0 to
  // 23.
  stray.indices.back() = static_cast<std::uint32_t>(stray.positions.size());
  EXPECT_FALSE(stray.IsValid());
  Mesh partial = mesh;
  // 35 indices no longer divide into whole triangles, though each one is still in range.
  partial.indices.pop_back();
  EXPECT_FALSE(partial.IsValid());
  Mesh missingUvs = mesh;
  missingUvs.uvs.pop_back();
  EXPECT_FALSE(missingUvs.IsValid());
}

}  // namespace
}  // namespace tumble
