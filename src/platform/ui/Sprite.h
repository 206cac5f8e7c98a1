#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/render/RgbaImage.h"

namespace tumble {

class LoadContext;

// The picture an Image shows, stretched over its rectangle and tinted by its colour.
// Scene data names an image file under assets/ ("textures/knob.png", one shared sprite
// per file) or a shape made in code: "@circle" (a disc), "@ring" (its outline),
// "@rounded" (a rectangle with round corners), "@roundedFrame" (its outline), and the
// media glyphs "@play" (a triangle pointing right) and "@pause" (two upright bars). Shapes
// are white so the image colour decides theirs.
class Sprite {
 public:
  RgbaImage image;
  // The scene-data name it came from.
  std::string name;
  // Pixels along each edge that a sliced Image keeps in shape (nine-slice): the rounded
  // shapes' corners. 0: the picture only stretches.
  int border = 0;

  static std::shared_ptr<Sprite> Circle();
  static std::shared_ptr<Sprite> Ring();
  static std::shared_ptr<Sprite> Rounded();
  static std::shared_ptr<Sprite> RoundedFrame();
  static std::shared_ptr<Sprite> PlayGlyph();
  static std::shared_ptr<Sprite> PauseGlyph();

  // Throws FieldError saying what was expected.
  static std::shared_ptr<Sprite> FromSceneData(const nlohmann::json& data, LoadContext& context);
  std::string SceneDataName() const { return name; }
};

}  // namespace tumble
