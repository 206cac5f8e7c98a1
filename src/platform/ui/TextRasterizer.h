#pragma once

#include <string>

#include "platform/render/RgbaImage.h"

namespace tumble {

// Lays out and rasterises UTF-8 text with DejaVu Sans through SDL_ttf, which needs no
// window, so headless runs and tests rasterise the same pixels the game shows.
class TextRasterizer {
 public:
  struct Request {
    std::string text;
    int pixelSize = 24;
    bool bold = false;
    // Word-wraps at this many pixels; 0 breaks lines only at '\n'.
    int wrapWidth = 0;
    // How lines line up against each other: 0 left, 1 centre, 2 right.
    int lineAlignment = 0;
  };

  // White pixels, coverage in alpha, as tall as the lines and as wide as the widest.
  // Empty text gives an empty image; a font that cannot be opened logs one error and
  // gives an empty image too.
  static RgbaImage Rasterize(const Request& request);
  // Where DejaVuSans.ttf and DejaVuSans-Bold.ttf are; Debian's fonts-dejavu-core folder
  // unless set. Fonts already open stay open.
  static void SetFontDirectory(const std::string& directory);
};

}  // namespace tumble
