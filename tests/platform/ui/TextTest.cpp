/*
 * Checks how text becomes pixels: that Cyrillic letters have real glyphs, when a label is drawn
 * again, where lines break and where the result is placed. Label loads a scene with a single Text
 * and returns the live component, whose Rasterized gives the image and whose revision counts the
 * drawings. Glyphs goes to the rasterizer directly, without a scene.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UIFixture.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextRasterizer.h"

namespace tumble {
namespace {

// Counts pixels that are more than half opaque. Alpha is what holds the letter shapes, as the
// colour is white throughout for tinting.
int InkedPixels(const RgbaImage& image) {
  int n = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) n += image.Pixel(x, y)[3] > 128 ? 1 : 0;
  }
  return n;
}

RgbaImage Glyphs(const std::string& text) { return TextRasterizer::Rasterize({text, 32, false, 0, 0}); }

class UIText : public UIFixture {
 protected:
  // Each call loads a new scene, so finish with the returned reference, or copy its image, before
  // calling this again. The fields must be empty or begin with a comma.
  Text& Label(const std::string& fields, float width = 600, float height = 60) {
    Load(CanvasWith(R"({"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [)" + std::to_string(width) + ", " +
                    std::to_string(height) + R"(]}, {"type": "Text")" + fields + "}]}"));
    return *Get<Text>("Canvas/Label");
  }
};

TEST_F(UIText, CyrillicRasterisesToGlyphsOfItsOwn) {
  Text& label = Label(R"(, "text": "Поиск соперника...", "fontSize": 28)");
  const RgbaImage& pixels = label.Rasterized();
  ASSERT_GT(pixels.width, 150);
  EXPECT_GT(pixels.height, 28);
  EXPECT_LT(pixels.height, 45) << "one line";
  EXPECT_GT(InkedPixels(pixels), 500);
  EXPECT_EQ(pixels.Pixel(pixels.width / 2, 0)[0], 255) << "white, for the colour to tint";

  // A font without the letters would draw the same empty box for each of them.
  const RgbaImage missing = Glyphs("\xEE\x80\x80");  // U+E000, private use: DejaVu has no glyph there
  const std::vector<std::string> letters = {"П", "Д", "Ж", "я"};
  for (size_t i = 0; i < letters.size(); ++i) {
    const RgbaImage glyph = Glyphs(letters[i]);
    EXPECT_GT(InkedPixels(glyph), 20) << letters[i];
    EXPECT_NE(glyph.pixels, missing.pixels) << letters[i] << " drew as a missing glyph";
    // Compares each letter with those before it, so every pair is checked once. Equal pixels would
    // mean that both fell back to the same placeholder.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(glyph.pixels, Glyphs(letters[j]).pixels) << letters[i] << " vs " << letters[j];
  }
  EXPECT_GT(InkedPixels(TextRasterizer::Rasterize({"Поиск", 32, true, 0, 0})), InkedPixels(Glyphs("Поиск"))) << "bold is heavier";
}

TEST_F(UIText, ItRasterisesAgainOnlyWhenTextSizeStyleOrWrapWidthChange) {
  Text& label = Label(R"(, "text": "Счёт: 1")");
  label.Rasterized();
  const int first = label.revision();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool rasterises;
  };
  // The steps build on each other, so their order matters: the width is changed once before
  // wrapping is on, when it must not count, and once after, when it must.
  const std::vector<Step> steps = {
      {"nothing", [] {}, false},
      {"the colour", [&] { label.color = Color::Red(); }, false},
      {"the text", [&] { label.text = "Счёт: 2"; }, true},
      {"the same text again", [&] { label.text = "Счёт: 2"; }, false},
      {"the font size", [&] { label.fontSize = 30; }, true},
      {"the canvas scale", [] { SetScreen(2560, 1440); }, true},
      {"bold", [&] { label.bold = true; }, true},
      {"the width, not wrapping", [&] { Get<RectTransform>("Canvas/Label")->sizeDelta.x = 300; }, false},
      {"wrapping on", [&] { label.wrap = true; }, true},
      {"the width, wrapping", [&] { Get<RectTransform>("Canvas/Label")->sizeDelta.x = 200; }, true},
      {"the height, wrapping", [&] { Get<RectTransform>("Canvas/Label")->sizeDelta.y = 90; }, false},
  };
  int expected = first;
  for (const Step& s : steps) {
    s.change();
    label.Rasterized();
    // The second call has nothing new to draw, so any step that raised the revision twice would
    // fail.
    label.Rasterized();
    expected += s.rasterises ? 1 : 0;
    EXPECT_EQ(label.revision(), expected) << s.what;
  }
}

TEST_F(UIText, WrapBreaksBetweenWordsWithinTheRectangleWidth) {
  const std::string sentence = R"(, "text": "Раунд начнётся через три секунды, приготовьтесь", "fontSize": 20)";
  const int oneLine = Label(sentence, 200).Rasterized().height;
  // Copied by value, because the next Label call replaces the scene that this image belongs to.
  const RgbaImage unwrapped = Label(sentence, 200).Rasterized();
  EXPECT_GT(unwrapped.width, 200) << "without wrap the text runs past the rectangle";

  const RgbaImage wrapped = Label(sentence + R"(, "wrap": true)", 200).Rasterized();
  EXPECT_LE(wrapped.width, 200);
  // The few pixels of slack allow for line spacing that differs from the height of a single line's
  // image.
  EXPECT_GE(wrapped.height, 3 * oneLine - 4) << "at least three lines";

  EXPECT_GE(Label(R"(, "text": "Поиск\nSearch")").Rasterized().height, 2 * oneLine - 2) << "a newline breaks the line";
  EXPECT_EQ(Label(R"(, "text": "")").Rasterized().width, 0);
}

TEST_F(UIText, AlignmentPlacesTheTextInsideItsRectangle) {
  struct Case {
    const char* alignment;
    int column, row;  // 0 left / top, 1 centre, 2 right / bottom
  };
  for (const Case c : {Case{"UpperLeft", 0, 0}, Case{"MiddleCenter", 1, 1}, Case{"LowerRight", 2, 2}, Case{"UpperCenter", 1, 0}, Case{"MiddleLeft", 0, 1}}) {
    Text& label = Label(std::string(R"(, "text": "Да", "alignment": ")") + c.alignment + "\"", 400, 200);
    const Rect2D placed = label.TextRect();
    const Rect2D r = label.WorldRect();  // 440, 260, 400, 200
    // The free space is shared out by column: none of it to the left for 0, half for 1, all for 2.
    // A text 40 wide, centred, would start at 440 + 360 * 0.5 = 620. Half a pixel of tolerance
    // leaves room for rounding to whole pixels.
    EXPECT_NEAR(placed.x, r.x + (r.width - placed.width) * 0.5f * c.column, 0.5f) << c.alignment;
    EXPECT_NEAR(placed.y, r.y + (r.height - placed.height) * 0.5f * c.row, 0.5f) << c.alignment;
  }
}

}  // namespace
}  // namespace tumble
