#pragma once

#include <memory>
#include <vector>

#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UnitInterval.h"

namespace tumble {

// A rectangle of colour, or a sprite tinted by the colour (alpha included). fillAmount
// shows the part from the left edge, for progress bars; it keeps itself within 0..1.
//
// With slicedBorder above 0 and a sprite that has a border (the rounded shapes), the
// sprite is drawn nine-sliced: its border pixels take slicedBorder canvas units along each
// edge (at most half the rectangle's side), so corners keep their shape however large the
// rectangle is, and only the middle stretches. A sliced fill shrinks the whole shape.
class Image : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite;
  UnitInterval fillAmount;
  float slicedBorder = 0.0f;

  // One piece to draw: a rectangle on screen and the part of the sprite it shows.
  struct Quad {
    Rect2D rect;
    Rect2D uv;
  };

  // What is drawn: the filled part of the rectangle on screen, and the matching part of
  // the sprite (0..1 texture coordinates).
  Rect2D FilledRect() const;
  Rect2D FilledUv() const;
  // Every piece, left to right and top to bottom: one, or nine when sliced.
  std::vector<Quad> Quads() const;

  static void Reflect(TypeBuilder<Image>& t);
};

}  // namespace tumble
