#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/Matrix4x4.h"
#include "platform/render/DrawItem.h"
#include "platform/render/RenderView.h"

namespace tumble {

// What a frame draws, worked out from the draw items without GL, so it is tested headless.
// - An item the camera cannot see is left out (its mesh's bounding sphere against the view
//   frustum); as a shadow caster, one outside the shadow map's volume is.
// - Each item takes the coarsest version of its mesh that looks the same at its size on
//   screen; as a caster, at its size in shadow-map texels.
// - Items that share a mesh and a texture make one batch, drawn in one instanced call; a
//   mesh stretched from a unit shape (any box, sphere or plane) counts as that shape.
//   Opaque batches come nearest first, so the depth test spares the pixels behind them;
//   transparent items come one per batch, farthest first, so they blend in order.
class RenderBatches {
 public:
  // One drawn copy of a mesh, laid out as the shaders read it.
  struct Instance {
    float modelRows[12];    // the top three rows of the model matrix
    float normalMatrix[9];  // inverse transpose of its 3×3, by columns
    float color[4];         // in linear light; alpha as it is
    float specular;
    float grid;
  };
  struct Batch {
    std::shared_ptr<const Mesh> mesh;  // the version to draw
    const Material* material;          // its first instance's; the texture is the batch's
    int first;                         // into instances()
    int count;
  };
  // Where the shadow map looks: its view-projection and a texel's size in the world.
  struct ShadowVolume {
    Matrix4x4 lightViewProjection;
    float worldTexel = 0.0f;
  };

  // viewportHeight in pixels; without a shadow volume there are no casters.
  void Build(const RenderView& view, float viewportHeight, std::span<const DrawItem> items,
             const std::optional<ShadowVolume>& shadow);

  const std::vector<Instance>& instances() const { return instances_; }
  const std::vector<Batch>& opaque() const { return opaque_; }
  const std::vector<Batch>& transparent() const { return transparent_; }
  const std::vector<Batch>& casters() const { return casters_; }

 private:
  struct Entry {
    const std::shared_ptr<const Mesh>* mesh;
    const Material* material;
    Matrix4x4 model;  // of the mesh drawn: a unit shape's takes the stretch
    float depth;      // of the centre, along the view
    float back;       // of the sphere's far side
  };

  // Consecutive entries with the same mesh (and, unless ignored, texture) become a batch.
  void AddBatches(std::vector<Entry>& entries, bool byTexture, bool lit, std::vector<Batch>& out);
  static void Fill(Instance& instance, const Entry& entry, bool lit);

  std::vector<Entry> lit_;
  std::vector<Entry> seeThrough_;
  std::vector<Entry> casting_;
  std::vector<Instance> instances_;
  std::vector<Batch> opaque_;
  std::vector<Batch> transparent_;
  std::vector<Batch> casters_;
};

}  // namespace tumble
