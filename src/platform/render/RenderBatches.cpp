/*
 * Turns a frame's draw items into instanced batches for the camera and for the shadow map. Build
 * culls each item by its bounding sphere, picks a mesh version and records an entry; AddBatches
 * groups the opaque and the casting entries, while see-through ones are sorted and emitted singly.
 * Both ways append to the one instances_ list, which batches address by first index and count, so
 * instances must be written in batch order. A batch shares ownership of its mesh but only points
 * at its material, which must outlive it.
 */
#include "platform/render/RenderBatches.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Frustum.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace tumble {

namespace {

// Colours arrive as the player sees them; lighting adds up in linear light.
constexpr float kGamma = 2.2f;

// How much the matrix stretches a length at most: its longest column.
float MaxScale(const Matrix4x4& model) {
  // Compares squared lengths and takes a single root at the end. Scaling by (1, 3, 2) gives
  // squares 1, 9 and 4, hence 3; the translation column is left out.
  float longest = 0.0f;
  for (int c = 0; c < 3; ++c) {
    const float* column = model.m + c * 4;
    longest = std::max(longest, column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
  }
  return std::sqrt(longest);
}

// Hands back the address of a shared pointer to spare a reference count per item, so the argument
// must outlive the entry made from it; a temporary would dangle.
const std::shared_ptr<const Mesh>* VersionFor(const std::shared_ptr<const Mesh>& mesh, float screenRadius) {
  const Mesh::Lod* lod = mesh->CoarsestFor(screenRadius);
  return lod == nullptr ? &mesh : &lod->mesh;
}

}  // namespace

void RenderBatches::Build(const RenderView& view, float viewportHeight, std::span<const DrawItem> items,
                          const std::optional<ShadowVolume>& shadow) {
  // Clearing keeps the vectors' capacity, so later frames of similar size need few allocations.
  lit_.clear();
  seeThrough_.clear();
  casting_.clear();
  instances_.clear();
  opaque_.clear();
  transparent_.clear();
  casters_.clear();

  const Frustum camera(view.projection * view.view);
  const std::optional<Frustum> light =
      shadow ? std::optional<Frustum>(Frustum(shadow->lightViewProjection)) : std::nullopt;
  // Pixels per metre at unit distance (perspective) or anywhere (orthographic).
  const bool perspective = view.projection.m[11] != 0.0f;
  // Clip space is two units high, hence half the viewport. With m[5] = 1.5 and 800 pixels this is
  // 600, so a radius of 0.5 at depth 10 spans 30 pixels.
  const float pixelsPerMetre = 0.5f * viewportHeight * std::fabs(view.projection.m[5]);

  for (const DrawItem& item : items) {
    if (!item.mesh || !item.material) continue;
    const BoundingSphere local = item.mesh->Bounds();
    const Vector3 centre = item.model.MultiplyPoint(local.centre);
    const float radius = local.radius * MaxScale(item.model);
    // The stretch moves from the mesh into the model matrix, so boxes of different sizes end up
    // with the same mesh pointer and can share a batch. The sphere above still comes from the
    // item's own mesh and matrix.
    const bool stretched = item.mesh->unit != nullptr;
    const std::shared_ptr<const Mesh>& shape = stretched ? item.mesh->unit : item.mesh;
    const Matrix4x4 model = stretched ? item.model * Matrix4x4::Scale(item.mesh->unitScale) : item.model;
    const Material* material = item.material.get();
    // Tested before the camera's cull, because an object out of view can still throw its shadow
    // into view.
    if (light && material->castsShadows && light->Intersects(centre, radius)) {
      casting_.push_back({VersionFor(shape, radius / shadow->worldTexel), material, model, 0.0f, 0.0f});
    }
    if (!camera.Intersects(centre, radius)) continue;
    const float depth = view.view.MultiplyPoint(centre).z;
    // A sphere may reach into view with its centre beside or behind the camera; the floor on depth
    // then yields a huge size instead of a negative or infinite one.
    const float onScreen = perspective ? radius * pixelsPerMetre / std::max(depth, 1e-3f) : radius * pixelsPerMetre;
    const Entry entry{VersionFor(shape, onScreen), material, model, depth, depth + radius};
    (material->IsTransparent() ? seeThrough_ : lit_).push_back(entry);
  }

  AddBatches(lit_, true, true, opaque_);
  std::stable_sort(seeThrough_.begin(), seeThrough_.end(), [](const Entry& a, const Entry& b) { return a.depth > b.depth; });
  for (const Entry& e : seeThrough_) {
    // The size is read before the instance is appended, so it is that instance's index.
    transparent_.push_back({*e.mesh, e.material, static_cast<int>(instances_.size()), 1});
    Fill(instances_.emplace_back(), e, true);
  }
  // Casters are grouped by mesh alone, and their equal zero distances leave the items' order
  // standing within each mesh.
  AddBatches(casting_, false, false, casters_);
}

void RenderBatches::AddBatches(std::vector<Entry>& entries, bool byTexture, bool lit, std::vector<Batch>& out) {
  // Equal keys keep the list's order, so a second material drawn over the first stays after it.
  std::stable_sort(entries.begin(), entries.end(), [byTexture](const Entry& a, const Entry& b) {
    // Address order means nothing by itself; it only brings equal meshes together, and the runs
    // are put in drawing order further down.
    if (a.mesh->get() != b.mesh->get()) return a.mesh->get() < b.mesh->get();
    if (byTexture && a.material->texturePath != b.material->texturePath) {
      return a.material->texturePath < b.material->texturePath;
    }
    return a.back < b.back;
  });
  struct Run {
    size_t begin, end;
    float back;
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool same = !runs.empty() && entries[i].mesh->get() == entries[runs.back().begin].mesh->get() &&
                      (!byTexture || entries[i].material->texturePath == entries[runs.back().begin].material->texturePath);
    if (same) {
      // Runs are half-open: begin 2 and end 5 hold three entries.
      runs.back().end = i + 1;
      runs.back().back = std::min(runs.back().back, entries[i].back);
    } else {
      runs.push_back({i, i + 1, entries[i].back});
    }
  }
  // Nearest first by the far side, so a wide floor comes after what stands on it, within its
  // batch and as a batch of its own.
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.back < b.back; });
  for (const Run& run : runs) {
    const Entry& head = entries[run.begin];
    out.push_back({*head.mesh, head.material, static_cast<int>(instances_.size()), static_cast<int>(run.end - run.begin)});
    for (size_t i = run.begin; i < run.end; ++i) Fill(instances_.emplace_back(), entries[i], lit);
  }
}

void RenderBatches::Fill(Instance& instance, const Entry& entry, bool lit) {
  const float* m = entry.model.m;
  // Transposes the column-major matrix into rows, so the translation in m[12], m[13] and m[14]
  // lands in slots 3, 7 and 11.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) instance.modelRows[r * 4 + c] = m[c * 4 + r];
  }
  if (!lit) return;  // a shadow caster needs only its place
  // The inverse transpose keeps normals perpendicular under non-uniform scale.
  const Matrix4x4 inverse = entry.model.InverseAffine();
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) instance.normalMatrix[c * 3 + r] = inverse(c, r);
  }
  const Material& material = *entry.material;
  // A channel of 0.5 becomes about 0.22, while 0 and 1 stay as they are.
  instance.color[0] = std::pow(material.color.r, kGamma);
  instance.color[1] = std::pow(material.color.g, kGamma);
  instance.color[2] = std::pow(material.color.b, kGamma);
  instance.color[3] = material.color.a;
  instance.specular = material.specular;
  instance.grid = material.grid;
}

}  // namespace tumble
