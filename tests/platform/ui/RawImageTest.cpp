/*
 * Checks the rectangle in which a RawImage draws its texture, for pictures of several shapes, with
 * and without keeping the aspect. StillPicture stands in for a video source: the test swaps its
 * picture, and PictureRect must follow.
 */
#include <gtest/gtest.h>

#include <string>

#include "UIFixture.h"
#include "platform/render/TextureSource.h"
#include "platform/ui/RawImage.h"

namespace tumble {
namespace {

// A picture that changes only when a test says so.
class StillPicture : public TextureSource {
 public:
  RgbaImage picture;
  // An empty picture is reported as no texture at all, which is how the table's 0 x 0 row
  // represents a source without a frame.
  const RgbaImage* texture() const override { return picture.pixels.empty() ? nullptr : &picture; }
  // Stays 0 even when the picture is swapped, so the expected rectangles must follow the picture's
  // size without a new revision.
  long textureRevision() const override { return 0; }
};

using UIRawImage = UIFixture;

TEST_F(UIRawImage, ThePictureKeepsItsShapeCentredOrFillsTheRectangle) {
  Load(CanvasWith(R"({"name": "Video", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [400, 300]},
      {"type": "RawImage", "preserveAspect": true}]})"));
  RawImage* raw = Get<RawImage>("Canvas/Video");
  auto* source = scene().Find("Canvas/Video")->AddComponent<StillPicture>();
  raw->texture = source;
  // The rectangle is 400 x 300 at (440, 210).
  const struct {
    int width, height;
    bool keep;
    Rect2D expected;
  } cases[] = {
      {0, 0, true, {0, 0, 0, 0}},               // no picture yet: nothing drawn
      {64, 48, true, {440, 210, 400, 300}},     // the same shape fills it
      {160, 90, true, {440, 247.5f, 400, 225}}, // wider: bands above and below
      {90, 160, true, {555.625f, 210, 168.75f, 300}},
      {160, 90, false, {440, 210, 400, 300}},
  };
  // When the aspect is kept, the smaller of the two ratios is the scale: 160 x 90 gets 400 / 160 =
  // 2.5, so it is 225 high with (300 - 225) / 2 = 37.5 above. 90 x 160 gets 300 / 160 = 1.875 and
  // is 168.75 wide.
  for (const auto& c : cases) {
    source->picture = c.width > 0 ? RgbaImage(c.width, c.height) : RgbaImage();
    raw->preserveAspect = c.keep;
    const Rect2D r = raw->PictureRect();
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << what;
    EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << what;
    EXPECT_NEAR(r.width, c.expected.width, 1e-3f) << what;
    EXPECT_NEAR(r.height, c.expected.height, 1e-3f) << what;
  }
  raw->texture = nullptr;
  EXPECT_TRUE(raw->PictureRect().IsEmpty());
}

}  // namespace
}  // namespace tumble
