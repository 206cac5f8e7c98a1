#pragma once

#include <optional>
#include <string_view>

namespace tumble {

// How much the renderer may spend on a pixel (GraphicsSettings::For says what each means).
// Auto picks by the GL driver it finds.
enum class GraphicsQuality { Auto, High, Medium, Low };

inline std::string_view NameOf(GraphicsQuality quality) {
  switch (quality) {
    case GraphicsQuality::High: return "high";
    case GraphicsQuality::Medium: return "medium";
    case GraphicsQuality::Low: return "low";
    case GraphicsQuality::Auto: break;
  }
  return "auto";
}

// "auto", "high", "medium" or "low"; nullopt for anything else.
inline std::optional<GraphicsQuality> ParseGraphicsQuality(std::string_view text) {
  for (GraphicsQuality q : {GraphicsQuality::Auto, GraphicsQuality::High, GraphicsQuality::Medium, GraphicsQuality::Low}) {
    if (text == NameOf(q)) return q;
  }
  return std::nullopt;
}

}  // namespace tumble
