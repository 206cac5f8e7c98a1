/*
 * Feeds hand-built draw items to a fresh RenderBatches and checks what comes out. Build takes the
 * view, viewport height, items and an optional shadow volume, and has to run before the opaque,
 * transparent and caster lists are read. A batch names a mesh, a material and a range, first and
 * count, in the shared instances array, so the tests follow that range to reach an item's matrix
 * and colour.
 */
#include "platform/render/RenderBatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/render/MeshFactory.h"

namespace tumble {
namespace {

// Each call makes a new material, so the batching test shows that separate material objects with
// the same texture can still share a batch.
std::shared_ptr<Material> Paint(const Color& c, bool casts = true, const std::string& texture = "") {
  auto m = std::make_shared<Material>();
  m->color = c;
  m->castsShadows = casts;
  m->texturePath = texture;
  return m;
}

// A camera at the origin looking along +z, 60° high, on a 720-pixel viewport.
RenderView LookingForward() {
  RenderView view;
  view.view = Matrix4x4::Identity();
  // Half the height is tan 30° of the depth and half the width 16/9 of that, so at 10 m the view
  // reaches about 5.8 m up and 10.3 m sideways.
  view.projection = Matrix4x4::Perspective(60.0f, 16.0f / 9.0f, 0.1f, 200.0f);
  return view;
}

constexpr float kViewportHeight = 720.0f;

// Sums instances rather than batches, so the result does not depend on how items were grouped.
int Instances(const std::vector<RenderBatches::Batch>& batches) {
  int n = 0;
  for (const RenderBatches::Batch& b : batches) n += b.count;
  return n;
}

TEST(RenderBatchesTest, WhatTheCameraCannotSeeIsLeftOut) {
  const auto ball = MeshFactory::Sphere(0.5f);
  const auto red = Paint(Color::Red());
  struct Case {
    const char* where;
    Vector3 at;
    float scale;
    bool seen;
  };
  // Culling must use the scaled radius, 0.5 times the scale. At z = -1 with scale 4 the ball
  // reaches z = 1, past the near plane at 0.1; at x = 13 with scale 20 it reaches in to x = 3.
  const Case cases[] = {
      {"ahead", {0, 0, 10}, 1, true},
      {"behind", {0, 0, -10}, 1, false},
      {"far to the right", {40, 0, 10}, 1, false},
      {"beyond the far plane", {0, 0, 250}, 1, false},
      {"centre outside, edge inside", {0, 0, -1}, 4, true},
      {"off to the side but wide", {13, 0, 10}, 20, true},
  };
  for (const Case& c : cases) {
    const std::vector<DrawItem> items = {{ball, red, Matrix4x4::TRS(c.at, Quaternion::Identity(), Vector3::One() * c.scale)}};
    RenderBatches batches;
    batches.Build(LookingForward(), kViewportHeight, items, std::nullopt);
    EXPECT_EQ(Instances(batches.opaque()), c.seen ? 1 : 0) << c.where;
  }
}

TEST(RenderBatchesTest, SmallOnScreenDrawsACoarserMeshAndShadowsCoarserStill) {
  const auto ball = MeshFactory::Capsule(0.5f, 1.0f);
  ASSERT_EQ(ball->lods.size(), 2u);
  const auto red = Paint(Color::Red());
  const auto meshAt = [&](float distance, const std::optional<RenderBatches::ShadowVolume>& shadow) {
    const std::vector<DrawItem> items = {{ball, red, Matrix4x4::Translate({0, 0, distance})}};
    RenderBatches batches;
    batches.Build(LookingForward(), kViewportHeight, items, shadow);
    // at(0) throws if the item was culled, where [0] would be undefined. The raw pointers outlive
    // the local batches because ball still holds the meshes.
    return std::pair{batches.opaque().at(0).mesh.get(), shadow ? batches.casters().at(0).mesh.get() : nullptr};
  };
  // 0.5 m at 2 m is about 150 pixels of radius; at 100 m, about 3.
  EXPECT_EQ(meshAt(2.0f, std::nullopt).first, ball.get());
  EXPECT_EQ(meshAt(100.0f, std::nullopt).first, ball->lods.back().mesh.get());
  // Texels of 20 cm make the ball 2.5 texels round: the coarsest version casts.
  RenderBatches::ShadowVolume shadow;
  shadow.lightViewProjection = Matrix4x4::Ortho(-20, 20, -20, 20, -20, 80);
  shadow.worldTexel = 0.2f;
  // At 2 m the screen still gets the full mesh, so one Build must choose the two meshes for the
  // same item separately.
  const auto [seen, cast] = meshAt(2.0f, shadow);
  EXPECT_EQ(seen, ball.get());
  EXPECT_EQ(cast, ball->lods.back().mesh.get());
}

TEST(RenderBatchesTest, ItemsSharingAMeshAndTextureDrawAsOneBatchNearestFirst) {
  const auto capsule = MeshFactory::Capsule(0.3f, 1.2f);
  const auto ball = MeshFactory::Sphere(0.3f);
  std::vector<DrawItem> items;
  // Boxes of five sizes in five colours, the nearest last in the list, and a floor: all one
  // unit box stretched.
  for (int i = 0; i < 5; ++i) {
    // Sides run from 1 to 3 while depths run from 20 down to 8, so the list order is the reverse
    // of the expected drawing order.
    const float side = 1.0f + 0.5f * static_cast<float>(i);
    items.push_back({MeshFactory::Box(Vector3::One() * side), Paint({0.2f * static_cast<float>(i), 0.5f, 1.0f}),
                     Matrix4x4::Translate({0, 0, 20.0f - 3.0f * static_cast<float>(i)})});
  }
  // The floor spans z = -15 to 75, yet it must neither come first nor pull its batch forward: its
  // nearest edge does not set the order.
  items.push_back({MeshFactory::Box({90, 1, 90}), Paint(Color::Green()), Matrix4x4::Translate({0, -1.5f, 30})});
  // Also a stretched unit box, but its texture needs a batch of its own, which leaves the box
  // batch at 6 instead of 7.
  items.push_back({MeshFactory::Box({1, 1, 1}), Paint(Color::White(), true, "textures/wood.png"),
                   Matrix4x4::Translate({1, 0, 4})});
  items.push_back({capsule, Paint(Color::Red()), Matrix4x4::Translate({-1, 0, 6})});
  items.push_back({capsule, Paint(Color::Blue()), Matrix4x4::Translate({-2, 0, 6.5f})});
  items.push_back({ball, Paint(Color::Red()), Matrix4x4::Translate({2, 0, 30})});
  RenderBatches batches;
  batches.Build(LookingForward(), kViewportHeight, items, std::nullopt);

  const std::vector<RenderBatches::Batch>& opaque = batches.opaque();
  // The nearest members stand at depths 4 (wood), 6 (capsules), 8 (boxes) and 30 (ball), which
  // fixes the order of the batches.
  ASSERT_EQ(opaque.size(), 4u);
  EXPECT_EQ(opaque[0].material->texturePath, "textures/wood.png") << "the nearest batch first";
  EXPECT_EQ(opaque[1].mesh.get(), capsule.get());
  EXPECT_EQ(opaque[1].count, 2);
  EXPECT_EQ(opaque[2].mesh.get(), items[0].mesh->unit.get());
  EXPECT_EQ(opaque[2].count, 6);
  EXPECT_EQ(opaque[3].mesh->unit, nullptr) << "the far ball, a unit sphere itself, last";
  // Within the batch, nearest first, each stretched to its size and in its own colour in
  // linear light; the floor, reaching farthest, last.
  const auto at = [&](int i) { return batches.instances()[static_cast<size_t>(opaque[2].first + i)]; };
  // modelRows holds rows of four, so index 11 is the z translation and index 0 the x scale. The
  // box with i = 4 comes first: depth 20 - 12 = 8, side 3, red 0.8. Normals scale by the inverse,
  // 1/3.
  EXPECT_FLOAT_EQ(at(0).modelRows[11], 8.0f);
  EXPECT_FLOAT_EQ(at(0).modelRows[0], 3.0f);
  EXPECT_NEAR(at(0).normalMatrix[0], 1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(at(0).color[0], std::pow(0.8f, 2.2f), 1e-6f);
  EXPECT_FLOAT_EQ(at(0).color[3], 1.0f);
  EXPECT_FLOAT_EQ(at(5).modelRows[0], 90.0f);
  EXPECT_FLOAT_EQ(at(5).modelRows[11], 30.0f);
}

TEST(RenderBatchesTest, TransparentItemsComeOneByOneFarthestFirst) {
  const auto pane = MeshFactory::Box({1, 1, 0.1f});
  const auto glass = Paint({0.5f, 0.5f, 1.0f, 0.5f});
  // Blending needs what lies behind drawn first, so even panes with one mesh and material stay
  // apart. Depths 5, 9, 7 are neither sorted nor reversed, so only a real sort gives 9, 7, 5.
  const std::vector<DrawItem> items = {{pane, glass, Matrix4x4::Translate({0, 0, 5})},
                                       {pane, glass, Matrix4x4::Translate({0, 0, 9})},
                                       {pane, glass, Matrix4x4::Translate({0, 0, 7})}};
  RenderBatches batches;
  batches.Build(LookingForward(), kViewportHeight, items, std::nullopt);
  EXPECT_TRUE(batches.opaque().empty());
  ASSERT_EQ(batches.transparent().size(), 3u);
  std::vector<float> depths;
  for (const RenderBatches::Batch& b : batches.transparent()) {
    EXPECT_EQ(b.count, 1);
    depths.push_back(batches.instances()[static_cast<size_t>(b.first)].modelRows[11]);
  }
  EXPECT_EQ(depths, (std::vector<float>{9, 7, 5}));
}

TEST(RenderBatchesTest, CastersAreThoseInTheShadowVolumeOnScreenOrNot) {
  const auto box = MeshFactory::Box({1, 1, 1});
  RenderBatches::ShadowVolume shadow;
  // A 20 m square seen from above, centred 10 m ahead.
  shadow.lightViewProjection = Matrix4x4::Ortho(-10, 10, 0, 20, -50, 50) *
                               Matrix4x4::TRS({}, Quaternion::LookRotation(Vector3::Down(), Vector3::Forward()), Vector3::One())
                                   .InverseAffine();
  shadow.worldTexel = 0.02f;
  const std::vector<DrawItem> items = {
      {box, Paint(Color::Red()), Matrix4x4::Translate({0, 0, 10})},         // seen, casts
      {box, Paint(Color::Red(), false), Matrix4x4::Translate({1, 0, 10})},  // seen, casts nothing
      {box, Paint(Color::Red()), Matrix4x4::Translate({9.5f, 0, 1})},       // off screen, in the volume
      {box, Paint(Color::Red()), Matrix4x4::Translate({30, 0, 10})},        // outside both
  };
  RenderBatches batches;
  batches.Build(LookingForward(), kViewportHeight, items, shadow);
  // The two counts come from different pairs: the first and second boxes are seen, the first and
  // third cast. At depth 1 the view reaches only about 1 m sideways, so x = 9.5 is off screen but
  // within the volume's 10 m.
  EXPECT_EQ(Instances(batches.opaque()), 2);
  EXPECT_EQ(Instances(batches.casters()), 2);
  for (const RenderBatches::Batch& b : batches.casters()) {
    for (int i = b.first; i < b.first + b.count; ++i) {
      EXPECT_NE(batches.instances()[static_cast<size_t>(i)].modelRows[3], 30.0f) << "the box outside casts nothing";
    }
  }
}

}  // namespace
}  // namespace tumble
