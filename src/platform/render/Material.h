#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Color.h"

namespace tumble {

class LoadContext;

// How a surface looks. Renderers hold materials by shared_ptr, so swapping one
// renderer's look is replacing its pointer, and editing a shared material changes
// every renderer that uses it.
struct Material {
  Color color = Color::White();
  // Relative to the renderer's texture root; empty draws the plain colour.
  std::string texturePath;
  // Strength of the highlight; 0 is fully matte.
  float specular = 0.25f;
  bool castsShadows = true;
  // Cell size in metres of a grid drawn in world space on the faces that look up; 0 for none.
  float grid = 0.0f;

  // The asset file it came from ("materials/skin1.json"); empty when written inline.
  std::string name;

  // Alpha below 1 is blended after every opaque surface.
  bool IsTransparent() const { return color.a < 1.0f; }

  // Scene data: an asset path ("materials/skin1.json", one shared instance per file),
  // a colour literal ("#rrggbb" or "#rrggbbaa"), or inline
  // {"color": [r, g, b, a], "texture": "textures/x.png", "specular": 0.2, "castShadows": true,
  // "grid": 2}.
  // Throws FieldError saying what was expected.
  static std::shared_ptr<Material> FromSceneData(const nlohmann::json& data, LoadContext& context);
  std::string SceneDataName() const;
};

}  // namespace tumble
