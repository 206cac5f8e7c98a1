/*
 * Turns an image's screen rectangle into textured quads. The rectangle is cut to fillAmount first;
 * Quads then returns it whole or splits it into a grid, pairing each screen piece with its part of
 * the texture.
 */
#include "platform/ui/Image.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace tumble {

Rect2D Image::FilledRect() const {
  Rect2D r = WorldRect();
  r.width *= fillAmount;
  return r;
}

Rect2D Image::FilledUv() const { return {0.0f, 0.0f, fillAmount, 1.0f}; }

std::vector<Image::Quad> Image::Quads() const {
  const Rect2D r = FilledRect();
  // The image size is checked because the border is divided by it below.
  if (slicedBorder <= 0.0f || !sprite || sprite->border <= 0 || sprite->image.width <= 0 || sprite->image.height <= 0) {
    return {{r, FilledUv()}};
  }
  const Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
  const float scale = canvas != nullptr ? canvas->scaleFactor() : 1.0f;
  // The same border on both axes keeps round corners round; a small rectangle shrinks it.
  const float edge = std::min({slicedBorder * scale, r.width * 0.5f, r.height * 0.5f});
  // With r.x 10, width 100 and edge 20 the cuts fall at 10, 30, 90 and 110.
  const float xs[4] = {r.x, r.x + edge, r.x + r.width - edge, r.x + r.width};
  const float ys[4] = {r.y, r.y + edge, r.y + r.height - edge, r.y + r.height};
  // A border of 60 in a 128 pixel wide image ends at 0.46875, and the far one starts at 0.53125.
  const float bu = static_cast<float>(sprite->border) / static_cast<float>(sprite->image.width);
  const float bv = static_cast<float>(sprite->border) / static_cast<float>(sprite->image.height);
  const float us[4] = {0.0f, bu, 1.0f - bu, 1.0f};
  const float vs[4] = {0.0f, bv, 1.0f - bv, 1.0f};
  std::vector<Quad> quads;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const Rect2D piece{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
      // Skips pieces without area, such as the middle column when edge is half the width.
      if (piece.IsEmpty()) continue;
      quads.push_back({piece, {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]}});
    }
  }
  return quads;
}

void Image::Reflect(TypeBuilder<Image>& t) {
  ReflectGraphic(t);
  t.Field("sprite", &Image::sprite).Field("fillAmount", &Image::fillAmount).Field("slicedBorder", &Image::slicedBorder);
}

}  // namespace tumble
