/*
 * Turns a label's fields into a cached bitmap and the screen rectangles it is drawn in.
 * CurrentLayout gathers what the pixels depend on, Rasterized renders again when that differs from
 * the last layout, and TextRect and ShadowRect place the result. Both go through Rasterized, so
 * asking for a rectangle can also raise the revision.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextRasterizer.h"

namespace tumble {

Text::Layout Text::CurrentLayout() const {
  const Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
  const float scale = canvas != nullptr ? canvas->scaleFactor() : 1.0f;
  Layout layout;
  layout.text = text;
  // 24 units at scale 1.5 give 36 pixels. At least 1, as the rasteriser returns an empty image for
  // 0.
  layout.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
  layout.bold = bold;
  // 0 means no wrapping, so a rectangle narrower than a pixel must give 1.
  layout.wrapWidth = wrap ? std::max(1, static_cast<int>(std::floor(WorldRect().width))) : 0;
  layout.lineAlignment = HorizontalPart(alignment);
  return layout;
}

const RgbaImage& Text::Rasterized() {
  Layout layout = CurrentLayout();
  if (revision_ == 0 || !(layout == rasterLayout_)) {
    raster_ = TextRasterizer::Rasterize({layout.text, layout.pixelSize, layout.bold, layout.wrapWidth, layout.lineAlignment});
    rasterLayout_ = std::move(layout);
    ++revision_;
  }
  return raster_;
}

Rect2D Text::TextRect() {
  const RgbaImage& image = Rasterized();
  const Rect2D r = WorldRect();
  const float w = static_cast<float>(image.width);
  const float h = static_cast<float>(image.height);
  // The part (0, 1 or 2) takes that many halves of the spare width: 80 pixels of text in 200 start
  // at 0, 60 or 120.
  const float x = r.x + (r.width - w) * 0.5f * static_cast<float>(HorizontalPart(alignment));
  const float y = r.y + (r.height - h) * 0.5f * static_cast<float>(VerticalPart(alignment));
  return {std::round(x), std::round(y), w, h};
}

Rect2D Text::ShadowRect() {
  const Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
  const float scale = canvas != nullptr ? canvas->scaleFactor() : 1.0f;
  Rect2D r = TextRect();
  r.x += std::round(shadowOffset.x * scale);
  r.y += std::round(shadowOffset.y * scale);
  return r;
}

void Text::Reflect(TypeBuilder<Text>& t) {
  ReflectGraphic(t);
  t.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("bold", &Text::bold)
      .Field("shadowColor", &Text::shadowColor)
      .Field("shadowOffset", &Text::shadowOffset)
      .State("revision", &Text::revision_);
}

}  // namespace tumble
