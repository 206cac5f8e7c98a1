#pragma once

#include <string>

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RgbaImage.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextAnchor.h"
#include "platform/ui/Vector2FieldCodec.h"

namespace tumble {

// A label: UTF-8 text (Cyrillic included) in DejaVu Sans, fontSize in canvas units,
// placed in its rectangle by alignment. With wrap, lines break between words at the
// rectangle's width; without, text runs past the rectangle's sides as aligned. Labels
// usually want raycastTarget off. A shadow colour with alpha above 0 draws the text once
// more beneath itself, shadowOffset canvas units right and down, so labels stay readable
// over a busy 3D view.
class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 24;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = false;
  bool bold = false;
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
  Vector2 shadowOffset{2.0f, 3.0f};

  // The text as white pixels at its size on screen, coverage in alpha. Rasterised again
  // only when the text, the size on screen, the style or (when wrapping) the
  // rectangle's width has changed since the last call.
  const RgbaImage& Rasterized();
  // Goes up by one with every rasterisation, so a renderer knows its texture is stale.
  int revision() const { return revision_; }
  // Where Rasterized() sits on screen: aligned in the rectangle, on whole pixels.
  Rect2D TextRect();
  // Where its shadow sits on screen, and whether it has one.
  bool HasShadow() const { return shadowColor.a > 0.0f; }
  Rect2D ShadowRect();

  static void Reflect(TypeBuilder<Text>& t);

 private:
  struct Layout {
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    int wrapWidth = 0;
    int lineAlignment = 0;
    bool operator==(const Layout&) const = default;
  };

  Layout CurrentLayout() const;

  RgbaImage raster_;
  Layout rasterLayout_;
  int revision_ = 0;
};

}  // namespace tumble
