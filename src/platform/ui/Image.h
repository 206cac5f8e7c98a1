#pragma once

#include <memory>

#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UnitInterval.h"

namespace tumble {

// A rectangle of colour, or a sprite tinted by the colour (alpha included). fillAmount
// shows the part from the left edge, for progress bars; it keeps itself within 0..1.
class Image : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite;
  UnitInterval fillAmount;

  // What is drawn: the filled part of the rectangle on screen, and the matching part of
  // the sprite (0..1 texture coordinates).
  Rect2D FilledRect() const;
  Rect2D FilledUv() const;

  static void Reflect(TypeBuilder<Image>& t);
};

}  // namespace tumble
