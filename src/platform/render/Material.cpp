/*
 * Makes materials from scene data, which may be an inline object, a colour literal or the path of
 * a material file. The first two give a new, unnamed material each time; a file is loaded once and
 * shared for as long as something holds it. Wrong input ends in a FieldError that says what was
 * expected. SceneDataName goes the other way and gives the text that stands for a material.
 */
#include "platform/render/Material.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/FieldError.h"
#include "platform/reflect/JsonFile.h"
#include "platform/reflect/LoadContext.h"

namespace tumble {

namespace {

std::optional<Color> ParseColourLiteral(const std::string& text) {
  // A hash sign with three or four pairs of hex digits.
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Reads one pair per channel: \"#ff8000\" gives 1, 128 / 255 or about 0.502, and 0, while alpha
  // keeps its preset 1.
  for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
    int value = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      const char ch = text[k];
      int digit = -1;
      if (ch >= '0' && ch <= '9') digit = ch - '0';
      else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    channels[c] = static_cast<float>(value) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

Material ReadInline(const nlohmann::json& data, LoadContext& context) {
  Material material;
  // Keys that are absent keep the Material defaults, so an empty object is valid. An unknown key
  // throws, which turns a misspelt one into a load error.
  for (const auto& [key, value] : data.items()) {
    if (key == "color") {
      material.color = FieldCodec<Color>::Read(value, context);
    } else if (key == "texture") {
      if (!value.is_string()) throw FieldError("expected a texture path string, got " + codec_detail::KindOf(value));
      // Checked here, where a bad path is a load error; the renderer resolves it again.
      context.AssetPath(value.get<std::string>());
      material.texturePath = value.get<std::string>();
    } else if (key == "specular") {
      material.specular = FieldCodec<float>::Read(value, context);
      // NaN would pass the comparison with 0, so isfinite has to catch it.
      if (!std::isfinite(material.specular) || material.specular < 0.0f) {
        throw FieldError("expected a specular strength of 0 or more");
      }
    } else if (key == "castShadows") {
      material.castsShadows = FieldCodec<bool>::Read(value, context);
    } else if (key == "grid") {
      material.grid = FieldCodec<float>::Read(value, context);
      if (!std::isfinite(material.grid) || material.grid < 0.0f) {
        throw FieldError("expected a grid cell size in metres, 0 or more");
      }
    } else {
      throw FieldError("expected material keys color, texture, specular, castShadows, grid; got \"" + key + "\"");
    }
  }
  return material;
}

// One instance per material file while anything holds it, so every renderer naming the
// file shares it.
std::unordered_map<std::string, std::weak_ptr<Material>>& LoadedFiles() {
  static std::unordered_map<std::string, std::weak_ptr<Material>> files;
  return files;
}

}  // namespace

std::shared_ptr<Material> Material::FromSceneData(const nlohmann::json& data, LoadContext& context) {
  if (data.is_object()) return std::make_shared<Material>(ReadInline(data, context));
  if (!data.is_string()) {
    throw FieldError("expected a material: an asset path, \"#rrggbb\" or an object, got " + codec_detail::KindOf(data));
  }
  const std::string text = data.get<std::string>();
  if (!text.empty() && text[0] == '#') {
    const std::optional<Color> colour = ParseColourLiteral(text);
    if (!colour) throw FieldError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + text + "\"");
    auto material = std::make_shared<Material>();
    material->color = *colour;
    return material;
  }
  const std::string path = context.AssetPath(text);
  // The reference stays valid until it is assigned below, even if the map grows meanwhile. When
  // loading throws, the entry stays empty and the next request reads the file again, as it does
  // once the last holder has let go.
  std::weak_ptr<Material>& cached = LoadedFiles()[path];
  if (std::shared_ptr<Material> existing = cached.lock()) return existing;
  nlohmann::json file;
  try {
    file = JsonFile::Read(path);
  } catch (const std::exception& e) {
    throw FieldError("cannot read the material file " + text + ": " + e.what());
  }
  if (!file.is_object()) throw FieldError("expected a material object in " + text + ", got " + codec_detail::KindOf(file));
  Material material;
  try {
    material = ReadInline(file, context);
  } catch (const FieldError& e) {
    // Puts the file's name in front, since the inner message only speaks of keys and values.
    throw FieldError(text + ": " + e.what());
  }
  // Keeps the path as the scene wrote it, not the resolved one, so SceneDataName returns the same
  // text.
  material.name = text;
  auto shared = std::make_shared<Material>(std::move(material));
  cached = shared;
  return shared;
}

std::string Material::SceneDataName() const {
  if (!name.empty()) return name;
  // Clamps to 0..1 and rounds, so a channel read from a literal comes back unchanged: 128 / 255
  // gives 128 again, written as 80.
  const auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  // One hash sign, eight digits and the closing zero make 10.
  char literal[10];
  std::snprintf(literal, sizeof literal, "#%02x%02x%02x%02x", byte(color.r), byte(color.g), byte(color.b), byte(color.a));
  return literal;
}

}  // namespace tumble
