/*
 * Checks where UI elements end up on screen by loading small JSON scenes and comparing world
 * rectangles, converted points, image quads and load errors with numbers worked out by hand.
 * Element builds the JSON of one object, CanvasWith wraps a list of them in a canvas, and Get or
 * Find fetches the live object by its path. World rectangles are in screen pixels with y growing
 * downwards, and the canvas scale turns layout units into those pixels. Cases sit in tables whose
 * label or path is printed on failure. A screen size set by one row stays in force, so rows that
 * depend on it set their own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "UIFixture.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

namespace tumble {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The tolerance is absolute, a thousandth of a unit, so it absorbs float rounding but no real
// misplacement. EXPECT rather than ASSERT lets one call report every wrong member and lets the
// caller's loop go on.
void ExpectRect(const Rect2D& actual, const Rect2D& expected, const std::string& what) {
  constexpr float kTolerance = 1e-3f;
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  EXPECT_NEAR(actual.width, expected.width, kTolerance) << what;
  EXPECT_NEAR(actual.height, expected.height, kTolerance) << what;
}

// Splices raw JSON: rectFields lands straight after the type, so it must be empty or begin with a
// comma, while children is a comma-separated list of objects without the brackets. Each element
// also gets an Image after its RectTransform.
std::string Element(const std::string& name, const std::string& rectFields, const std::string& children = "") {
  std::string o = R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform")" + rectFields + R"(}, {"type": "Image"}])";
  if (!children.empty()) o += R"(, "children": [)" + children + "]";
  return o + "}";
}

using UILayout = UIFixture;

TEST_F(UILayout, AnchorsPivotAndSizePlaceTheRectangleInsideItsParent) {
  Load(CanvasWith(
      Element("Centred", R"(, "sizeDelta": [100, 50])") + ", " +
      Element("Corner", R"(, "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-20, -10], "sizeDelta": [100, 50])") +
      ", " + Element("Inset", R"(, "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -20])") + ", " +
      Element("TopBand", R"(, "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 10], "sizeDelta": [-100, 60])") +
      ", " +
      Element("Panel", R"(, "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [100, 100], "sizeDelta": [400, 200])",
              Element("RightHalf", R"(, "anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])") + ", " +
                  R"({"name": "Plain", "components": [{"type": "Image"}]})")));
  struct Case {
    const char* path;
    Rect2D expected;
  };
  // On a 1280 x 720 screen, Centred starts at 640 - 50 and 360 - 25. Corner puts its bottom right
  // pivot at 1260, 710 and extends back by its size. With stretched anchors sizeDelta is added to
  // the parent's size, so Inset is 1280 - 40 wide with 20 left on either side. RightHalf starts
  // halfway across the panel, at 100 + 200.
  const std::vector<Case> cases = {
      {"Canvas/Centred", {590, 335, 100, 50}},    {"Canvas/Corner", {1160, 660, 100, 50}},
      {"Canvas/Inset", {20, 10, 1240, 700}},      {"Canvas/TopBand", {50, 10, 1180, 60}},
      {"Canvas/Panel/RightHalf", {300, 100, 200, 200}}, {"Canvas/Panel/Plain", {100, 100, 400, 200}},
  };
  // The lookup starts from the object, not from a RectTransform, because Plain has none; it is
  // then expected to take its parent's rectangle unchanged.
  for (const Case& c : cases) ExpectRect(RectTransform::WorldRectOf(*scene().Find(c.path)), c.expected, c.path);
  // With the pivot at 1, 1 the whole rectangle lies left of and above its own origin, hence the
  // negative position.
  ExpectRect(Get<RectTransform>("Canvas/Corner")->rect(), {-100, -50, 100, 50}, "rect() is relative to the pivot");
}

TEST_F(UILayout, TheCanvasScalesWithTheScreenSoPhonesOfEveryShapeShowTheSameLayout) {
  Load(CanvasWith(Element("Centred", R"(, "sizeDelta": [200, 100])") + ", " +
                      Element("Corner", R"(, "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-20, -10], "sizeDelta": [100, 50])"),
                  R"(, "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5)"));
  struct Case {
    const char* what;
    int width, height;
    float scale;
  };
  // At a match of 0.5 the scale is the geometric mean of the width and height ratios. For 2400 x
  // 1080 these are 2400 / 1280 = 1.875 and 1080 / 720 = 1.5, giving about 1.677; the tablet has
  // 0.8 and about 1.067, giving about 0.924.
  const std::vector<Case> cases = {
      {"the reference size", 1280, 720, 1.0f},
      {"16:9 at twice the size", 2560, 1440, 2.0f},
      {"a 20:9 phone: the geometric mean of 1.875 and 1.5", 2400, 1080, std::sqrt(1.875f * 1.5f)},
      {"a 4:3 tablet", 1024, 768, std::sqrt(0.8f * (768.0f / 720.0f))},
  };
  for (const Case& c : cases) {
    SetScreen(c.width, c.height);
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height), s = c.scale;
    EXPECT_NEAR(Get<Canvas>("Canvas")->scaleFactor(), s, 1e-4f) << c.what;
    // The element's middle stays at the middle of the screen, and only its size of 200 x 100 units
    // is multiplied by the scale.
    ExpectRect(Get<RectTransform>("Canvas/Centred")->WorldRect(), {w / 2 - 100 * s, h / 2 - 50 * s, 200 * s, 100 * s}, c.what);
    // The far corner is inset by 20 and 10 units, so the near corner is 20 + 100 and 10 + 50 units
    // from the screen's edge, all scaled.
    ExpectRect(Get<RectTransform>("Canvas/Corner")->WorldRect(), {w - 120 * s, h - 60 * s, 100 * s, 50 * s}, c.what);
  }
  SetScreen(2400, 1080);
  // Written on the live canvas without a reload: the scale must follow the field the next time it
  // is asked for. The 2400 x 1080 screen has unequal ratios, so the two extremes can be told
  // apart.
  Get<Canvas>("Canvas")->matchWidthOrHeight = 0.0f;
  EXPECT_NEAR(Get<Canvas>("Canvas")->scaleFactor(), 1.875f, 1e-4f) << "0 follows the width";
  Get<Canvas>("Canvas")->matchWidthOrHeight = 1.0f;
  EXPECT_NEAR(Get<Canvas>("Canvas")->scaleFactor(), 1.5f, 1e-4f) << "1 follows the height";
}

TEST_F(UILayout, AScreenPointConvertsToTheRectanglesPivotFrameOrFailsClearly) {
  Load(CanvasWith(Element("Centred", R"(, "sizeDelta": [200, 100])") + ", " +
                  Element("TopLeftPivot", R"(, "pivot": [0, 0], "sizeDelta": [200, 100])") + ", " +
                  Element("Flat", R"(, "sizeDelta": [200, 0])")));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* path;
    int screenWidth, screenHeight;
    Vector2 screenPoint;
    bool converts;
    Vector2 expected;
  };
  // The local point is the screen point minus the pivot's screen position, divided by the scale:
  // 540 - 640 = -100, and on the doubled screen (1480 - 1280) / 2 = 100. A point outside the
  // rectangle, such as 1000, 0, still converts. A rectangle without height fails even at its own
  // pivot, and so does a coordinate that is NaN or infinite.
  const std::vector<Case> cases = {
      {"Canvas/Centred", 1280, 720, {640, 360}, true, {0, 0}},
      {"Canvas/Centred", 1280, 720, {540, 310}, true, {-100, -50}},
      {"Canvas/Centred", 1280, 720, {1000, 0}, true, {360, -360}},
      {"Canvas/TopLeftPivot", 1280, 720, {640, 360}, true, {0, 0}},
      {"Canvas/TopLeftPivot", 1280, 720, {740, 410}, true, {100, 50}},
      {"Canvas/Centred", 2560, 1440, {1480, 720}, true, {100, 0}},
      {"Canvas/Flat", 1280, 720, {640, 360}, false, {}},
      {"Canvas/Centred", 1280, 720, {nan, 360}, false, {}},
      {"Canvas/Centred", 1280, 720, {640, inf}, false, {}},
  };
  for (const Case& c : cases) {
    SetScreen(c.screenWidth, c.screenHeight);
    // A marker that no successful row expects, so a failed conversion that still wrote to its
    // output would be noticed.
    Vector2 local{-7, -7};
    const bool converted = RectTransformUtility::ScreenPointToLocalPointInRectangle(*Get<RectTransform>(c.path), c.screenPoint, local);
    const std::string what = std::string(c.path) + " at " + std::to_string(c.screenPoint.x) + ", " + std::to_string(c.screenPoint.y);
    EXPECT_EQ(converted, c.converts) << what;
    // On failure the caller's variable must keep its old value, so the marker itself is the
    // expected result.
    const Vector2 expected = c.converts ? c.expected : Vector2{-7, -7};
    EXPECT_NEAR(local.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(local.y, expected.y, 1e-3f) << what;
  }
}

TEST_F(UILayout, FillAmountKeepsWithinZeroAndOneAndFillsFromTheLeft) {
  Load(CanvasWith(R"({"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [400, 20]}, {"type": "Image", "fillAmount": 0.25}]})"));
  auto* bar = Get<Image>("Canvas/Bar");
  EXPECT_FLOAT_EQ(bar->fillAmount, 0.25f);
  struct Case {
    float set, read;
  };
  // A value out of range is brought to the nearer end when set from code, whereas the loader
  // rejects 1.7 in a scene file. NaN needs its own row because every ordered comparison with it is
  // false, so a plain clamp may let it through; here it must read as 0.
  for (const Case c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.6f, 0.6f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
    bar->fillAmount = c.set;
    EXPECT_FLOAT_EQ(bar->fillAmount, c.read) << "set " << c.set;
  }
  bar->fillAmount = 0.6f;
  // The full bar is 400 wide and starts at 640 - 200 = 440, so 0.6 of it is 240 wide with the left
  // edge unmoved. The uv below is cut by the same fraction, so the sprite is cropped and not
  // squeezed.
  ExpectRect(bar->FilledRect(), {440, 350, 240, 20}, "the left 60% of the bar");
  ExpectRect(bar->FilledUv(), {0, 0, 0.6f, 1}, "the left 60% of the sprite");
}

// A rounded button nine-sliced: corners keep slicedBorder canvas units at any screen
// size, shrink to half a side that is smaller, and only the middle stretches.
TEST_F(UILayout, ASlicedRoundedImageKeepsItsCornersAndStretchesItsMiddle) {
  Load(CanvasWith(
      R"({"name": "Wide", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [100, 100], "sizeDelta": [400, 100]}, {"type": "Image", "sprite": "@rounded", "slicedBorder": 20}]},
        {"name": "Thin", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [0, 0], "sizeDelta": [300, 30]}, {"type": "Image", "sprite": "@rounded", "slicedBorder": 20}]},
        {"name": "Plain", "components": [{"type": "RectTransform", "sizeDelta": [300, 30]},
          {"type": "Image", "sprite": "@circle", "slicedBorder": 20}]})"));
  const Sprite& rounded = *Get<Image>("Canvas/Wide")->sprite;
  ASSERT_GT(rounded.border, 0);
  // The border as a fraction of the texture's width. The checks below use it for both u and v,
  // which relies on the sprite being as high as it is wide.
  const float bu = static_cast<float>(rounded.border) / static_cast<float>(rounded.image.width);
  struct Case {
    int width, height;
    float scale;
  };
  for (const Case& c : {Case{1280, 720, 1.0f}, Case{2560, 1440, 2.0f}}) {
    SetScreen(c.width, c.height);
    const float s = c.scale;
    const std::vector<Image::Quad> quads = Get<Image>("Canvas/Wide")->Quads();
    // ASSERT, because the indexing below would run past the end of a shorter list. Quads come row
    // by row, so 0 is the first corner, 4 the middle and 8 the last corner.
    ASSERT_EQ(quads.size(), 9u);
    ExpectRect(quads[0].rect, {100 * s, 100 * s, 20 * s, 20 * s}, "top left corner");
    ExpectRect(quads[0].uv, {0, 0, bu, bu}, "top left corner of the sprite");
    // The middle is what the two borders leave: 400 - 2 * 20 = 360 wide and 100 - 2 * 20 = 60
    // high, before scaling.
    ExpectRect(quads[4].rect, {120 * s, 120 * s, 360 * s, 60 * s}, "the middle stretches");
    ExpectRect(quads[4].uv, {bu, bu, 1 - 2 * bu, 1 - 2 * bu}, "the middle of the sprite");
    ExpectRect(quads[8].rect, {480 * s, 180 * s, 20 * s, 20 * s}, "bottom right corner");
  }
  SetScreen(1280, 720);
  // 30 units high: the corners take 15 each and the rows between them vanish.
  const std::vector<Image::Quad> thin = Get<Image>("Canvas/Thin")->Quads();
  // Quads without area are left out, so the three of the middle row are missing and index 1 is
  // still the top edge, 300 - 2 * 15 = 270 wide.
  ASSERT_EQ(thin.size(), 6u);
  ExpectRect(thin[0].rect, {0, 0, 15, 15}, "a corner of half the height");
  ExpectRect(thin[1].rect, {15, 0, 270, 15}, "the top edge between the corners");
  // A sprite without a border stretches whole.
  const std::vector<Image::Quad> plain = Get<Image>("Canvas/Plain")->Quads();
  ASSERT_EQ(plain.size(), 1u);
  ExpectRect(plain[0].uv, {0, 0, 1, 1}, "the whole sprite");
}

TEST_F(UILayout, ASpriteIsAnImageFileUnderTheAssetsSharedByEveryImageShowingIt) {
  const std::filesystem::path root = std::filesystem::path(TUMBLE_BINARY_DIR) / "ui_sprite_assets";
  std::filesystem::create_directories(root / "textures");
  // The size differs in both directions and the marked pixel is the last one, so swapped axes or a
  // wrong row length would show up in the checks after loading.
  RgbaImage picture(3, 2);
  picture.Pixel(2, 1)[0] = 200;
  picture.Pixel(2, 1)[3] = 255;
  ASSERT_TRUE(picture.WritePng((root / "textures" / "knob.png").string()));

  // Builds the runner by hand, since the loader needs the temporary folder as its assets root for
  // the sprite path to resolve.
  runner = std::make_unique<SceneRunner>(SceneLoader(root.string()).LoadText(R"({"objects": [)" + CanvasWith(
      R"({"name": "A", "components": [{"type": "Image", "sprite": "textures/knob.png"}]},
         {"name": "B", "components": [{"type": "Image", "sprite": "textures/knob.png"}]},
         {"name": "C", "components": [{"type": "Image", "sprite": "@ring"}]})") + "]}", "sprites.json"));
  const auto& a = Get<Image>("Canvas/A")->sprite;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->image.width, 3);
  EXPECT_EQ(a->image.height, 2);
  EXPECT_EQ(a->image.Pixel(2, 1)[0], 200);
  // Compares the pointers, not the pixels: both components must hold the very same sprite.
  EXPECT_EQ(a, Get<Image>("Canvas/B")->sprite) << "one sprite per file";
  EXPECT_EQ(Get<Image>("Canvas/C")->sprite, Sprite::Ring());
  std::filesystem::remove_all(root);
}

TEST_F(UILayout, AMalformedUIElementIsALoadErrorNamingFilePathAndWhatWasExpected) {
  struct Case {
    std::string component;
    std::string where;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"({"type": "RectTransform", "anchorMin": [0.5]})", "/anchorMin", "expected a vector [x, y], got an array of 1"},
      {R"({"type": "RectTransform", "sizeDelta": "wide"})", "/sizeDelta", "expected a vector [x, y], got a string"},
      {R"({"type": "Image", "fillAmount": 1.7})", "/fillAmount", "expected a number from 0 to 1, got 1.7"},
      {R"({"type": "Image", "color": [1, 0]})", "/color", "expected a colour [r, g, b] or [r, g, b, a]"},
      {R"({"type": "Image", "sprite": "@square"})", "/sprite",
       "expected a shape (\"@circle\", \"@ring\", \"@rounded\", \"@roundedFrame\", \"@play\", \"@pause\"), got \"@square\""},
      {R"({"type": "Image", "sprite": "textures/none.png"})", "/sprite", "cannot read the image textures/none.png"},
      {R"({"type": "Image", "sprite": "../secrets.png"})", "/sprite", "inside the assets folder"},
      {R"({"type": "Text", "alignment": "Centre"})", "/alignment", "expected one of \"UpperLeft\""},
      {R"({"type": "Text", "fontSize": 12.5})", "/fontSize", "expected an integer, got a number"},
      {R"({"type": "Canvas", "referenceResolution": 1280})", "/referenceResolution", "expected a vector [x, y], got a number"},
      {R"({"type": "TouchControls", "buttons": "Jump"})", "/buttons", "expected an array, got a string"},
  };
  for (const Case& c : cases) {
    const std::string error = LoadError(CanvasWith(R"({"name": "Bad", "components": [)" + c.component + "]}"));
    // The bad component is the first on the canvas's first child, which fixes the path up to the
    // field name. The prefix is matched exactly, the explanation after it only in part.
    EXPECT_THAT(error, StartsWith("ui_test.json: /objects/0/children/0/components/0" + c.where + ": ")) << c.component;
    EXPECT_THAT(error, HasSubstr(c.expected)) << c.component;
  }
}

}  // namespace
}  // namespace tumble
