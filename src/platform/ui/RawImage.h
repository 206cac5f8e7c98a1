#pragma once

#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Rect2D.h"
#include "platform/render/TextureSource.h"
#include "platform/ui/Graphic.h"

namespace tumble {

// Draws the changing picture of a texture source, such as a video player's frame, tinted
// by its colour. With preserveAspect the picture keeps its shape, as large as fits and
// centred in the rectangle; without, it fills the rectangle. While the source has no
// picture nothing is drawn, so whatever lies behind shows through.
class RawImage : public Graphic {
 public:
  Ref<TextureSource> texture;
  bool preserveAspect = true;

  // Where the picture goes on screen; empty while there is none.
  Rect2D PictureRect() const;

  static void Reflect(TypeBuilder<RawImage>& t);
};

}  // namespace tumble
