/*
 * Turns a quality level into concrete renderer settings and picks a level from what the GL driver
 * reports. For never looks at the driver and treats Auto as High, so Detect has to run first.
 */
#include "platform/render/GraphicsSettings.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tumble {

GraphicsSettings GraphicsSettings::For(GraphicsQuality quality) {
  GraphicsSettings s;
  s.quality = quality == GraphicsQuality::Auto ? GraphicsQuality::High : quality;
  if (s.quality == GraphicsQuality::High) return s;
  // Medium and Low share the 4 taps; Low then replaces the map size set here.
  s.shadowMapSize = 1024;
  s.shadowTaps = 4;
  if (s.quality == GraphicsQuality::Low) {
    s.msaaSamples = 0;
    s.shadowMapSize = 768;
  }
  return s;
}

bool GraphicsSettings::IsSoftwareRasteriser(std::string_view glRenderer) {
  std::string lower(glRenderer);
  // tolower is undefined for negative values, hence the unsigned char.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Mesa's llvmpipe, softpipe and swrast, Google's SwiftShader, Apple's and Microsoft's.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software", "gdi generic"}) {
    if (lower.find(name) != std::string::npos) return true;
  }
  return false;
}

GraphicsQuality GraphicsSettings::Detect(std::string_view glRenderer, bool glEs) {
  // Tested before glEs, so a software driver running GL ES gets Low and not Medium.
  if (IsSoftwareRasteriser(glRenderer)) return GraphicsQuality::Low;
  return glEs ? GraphicsQuality::Medium : GraphicsQuality::High;
}

std::string GraphicsSettings::Describe() const {
  std::string text(NameOf(quality));
  text += ": ";
  text += msaaSamples > 0 ? std::to_string(msaaSamples) + "x multisampling" : "no multisampling";
  text += ", " + std::to_string(shadowMapSize) + "² shadow map, " + std::to_string(shadowTaps) + " shadow taps";
  return text;
}

}  // namespace tumble
