#include "platform/ui/Sprite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>

#include "platform/reflect/FieldCodec.h"

namespace tumble {

namespace {

constexpr int kShapeSize = 128;
constexpr const char* kShapeNames = "\"@circle\", \"@ring\", \"@rounded\", \"@roundedFrame\", \"@play\", \"@pause\"";

// Coverage of a band between two radii (in pixels from the centre), a pixel wide at each
// edge so shapes stay smooth when scaled.
RgbaImage Band(float inner, float outer) {
  RgbaImage img(kShapeSize, kShapeSize);
  const float centre = kShapeSize * 0.5f;
  for (int y = 0; y < kShapeSize; ++y) {
    for (int x = 0; x < kShapeSize; ++x) {
      const float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
      const float outside = std::clamp(outer - d + 0.5f, 0.0f, 1.0f);
      const float inside = inner > 0.0f ? std::clamp(d - inner + 0.5f, 0.0f, 1.0f) : 1.0f;
      std::uint8_t* p = img.Pixel(x, y);
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<std::uint8_t>(std::lround(outside * inside * 255.0f));
    }
  }
  return img;
}

// Coverage of the pixels inside every edge of a convex outline. Each edge is a line
// a*x + b*y + c = 0 with (a, b) of unit length, positive inside; a pixel wide at each edge.
RgbaImage Convex(std::initializer_list<std::array<float, 3>> edges) {
  RgbaImage img(kShapeSize, kShapeSize);
  for (int y = 0; y < kShapeSize; ++y) {
    for (int x = 0; x < kShapeSize; ++x) {
      float coverage = 1.0f;
      for (const auto& e : edges) {
        coverage = std::min(coverage, std::clamp(e[0] * (x + 0.5f) + e[1] * (y + 0.5f) + e[2] + 0.5f, 0.0f, 1.0f));
      }
      std::uint8_t* p = img.Pixel(x, y);
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
    }
  }
  return img;
}

// The edge through two points; the inside lies clockwise of it on screen (to the right
// of the direction of travel, with y down).
std::array<float, 3> Edge(float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float length = std::hypot(dx, dy);
  const float a = -dy / length;
  const float b = dx / length;
  return {a, b, -(a * x0 + b * y0)};
}

RgbaImage Play() {
  // Its centre of area, not of its box, on the image's centre, so it looks centred in a button.
  const float s = kShapeSize;
  const float left = s * 0.29f;
  const float right = s * 0.91f;
  return Convex({Edge(left, s * 0.14f, right, s * 0.5f), Edge(right, s * 0.5f, left, s * 0.86f),
                 Edge(left, s * 0.86f, left, s * 0.14f)});
}

RgbaImage Pause() {
  const float s = kShapeSize;
  const auto bar = [s](float left, float right) {
    return Convex({Edge(left, s, left, 0), Edge(right, 0, right, s), Edge(0, s * 0.14f, s, s * 0.14f),
                   Edge(s, s * 0.86f, 0, s * 0.86f)});
  };
  RgbaImage img = bar(s * 0.2f, s * 0.42f);
  const RgbaImage second = bar(s * 0.58f, s * 0.8f);
  for (std::size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = std::max(img.pixels[i], second.pixels[i]);
  return img;
}

std::shared_ptr<Sprite> MakeShape(const char* name, RgbaImage image) {
  auto s = std::make_shared<Sprite>();
  s->image = std::move(image);
  s->name = name;
  return s;
}

// The rounded rectangle: each corner a quarter circle of kCornerRadius pixels, the edges
// straight between them; a stroke width of 0 fills it, anything else draws its outline.
constexpr float kCornerRadius = 56.0f;
constexpr int kCornerBorder = 60;

std::shared_ptr<Sprite> MakeRounded(const char* name, float stroke) {
  RgbaImage img(kShapeSize, kShapeSize);
  const float inset = 2.0f;
  const float lo = inset + kCornerRadius;
  const float hi = kShapeSize - inset - kCornerRadius;
  for (int y = 0; y < kShapeSize; ++y) {
    for (int x = 0; x < kShapeSize; ++x) {
      // Distance outside the shape's edge (negative inside), by the nearest corner centre.
      const float px = x + 0.5f;
      const float py = y + 0.5f;
      const float dx = std::max({lo - px, 0.0f, px - hi});
      const float dy = std::max({lo - py, 0.0f, py - hi});
      const float outside = std::hypot(dx, dy) - kCornerRadius;
      float coverage = std::clamp(0.5f - outside, 0.0f, 1.0f);
      if (stroke > 0.0f) coverage *= std::clamp(outside + stroke + 0.5f, 0.0f, 1.0f);
      std::uint8_t* p = img.Pixel(x, y);
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
    }
  }
  auto s = std::make_shared<Sprite>();
  s->image = std::move(img);
  s->name = name;
  s->border = kCornerBorder;
  return s;
}

}  // namespace

std::shared_ptr<Sprite> Sprite::Circle() {
  static const std::shared_ptr<Sprite> shape = MakeShape("@circle", Band(0.0f, kShapeSize * 0.5f - 1.0f));
  return shape;
}

std::shared_ptr<Sprite> Sprite::Ring() {
  static const std::shared_ptr<Sprite> shape =
      MakeShape("@ring", Band(kShapeSize * 0.5f - 9.0f, kShapeSize * 0.5f - 1.0f));
  return shape;
}

std::shared_ptr<Sprite> Sprite::PlayGlyph() {
  static const std::shared_ptr<Sprite> shape = MakeShape("@play", Play());
  return shape;
}

std::shared_ptr<Sprite> Sprite::PauseGlyph() {
  static const std::shared_ptr<Sprite> shape = MakeShape("@pause", Pause());
  return shape;
}

std::shared_ptr<Sprite> Sprite::Rounded() {
  static const std::shared_ptr<Sprite> shape = MakeRounded("@rounded", 0.0f);
  return shape;
}

std::shared_ptr<Sprite> Sprite::RoundedFrame() {
  static const std::shared_ptr<Sprite> shape = MakeRounded("@roundedFrame", 10.0f);
  return shape;
}

std::shared_ptr<Sprite> Sprite::FromSceneData(const nlohmann::json& data, LoadContext& context) {
  if (!data.is_string()) {
    throw FieldError("expected a sprite: an image path under assets or a shape (" + std::string(kShapeNames) + "), got " +
                     codec_detail::KindOf(data));
  }
  const std::string text = data.get<std::string>();
  if (text == "@circle") return Circle();
  if (text == "@ring") return Ring();
  if (text == "@rounded") return Rounded();
  if (text == "@roundedFrame") return RoundedFrame();
  if (text == "@play") return PlayGlyph();
  if (text == "@pause") return PauseGlyph();
  if (!text.empty() && text[0] == '@') {
    throw FieldError("expected a shape (" + std::string(kShapeNames) + "), got \"" + text + "\"");
  }
  const std::string path = context.AssetPath(text);
  static std::map<std::string, std::weak_ptr<Sprite>> loaded;
  std::weak_ptr<Sprite>& cached = loaded[path];
  if (std::shared_ptr<Sprite> existing = cached.lock()) return existing;
  std::string error;
  std::optional<RgbaImage> image = RgbaImage::Load(path, &error);
  if (!image) throw FieldError("cannot read the image " + text + (error.empty() ? "" : ": " + error));
  auto sprite = std::make_shared<Sprite>();
  sprite->image = std::move(*image);
  sprite->name = text;
  cached = sprite;
  return sprite;
}

}  // namespace tumble
