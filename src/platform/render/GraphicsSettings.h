#pragma once

#include <string>
#include <string_view>

#include "platform/render/GraphicsQuality.h"

namespace tumble {

// What the renderer spends on each pixel, by the quality chosen:
// - high, for a desktop GPU: 4× multisampling, a 2048² shadow map filtered over 9 taps;
// - medium, for a phone's GPU (GL ES): multisampling stays, as a tiled GPU resolves it on
//   chip, but the shadow map is 1024² and filtered over 4 taps, which cost memory
//   bandwidth there;
// - low, for a software rasteriser (Mesa's llvmpipe), which pays for every sample, tap and
//   shadow-map texel on the CPU: no multisampling, and the medium filter over a 768² map,
//   whose shadows are a little softer (at 512² a ragdoll's shadow loses its limbs, and a
//   single tap shows the map's texels as steps). An edge-smoothing pass over the finished
//   view cost it as much as half the frame again, so it has none.
struct GraphicsSettings {
  GraphicsQuality quality = GraphicsQuality::High;
  int msaaSamples = 4;
  int shadowMapSize = 2048;
  // 9 (3×3 bilinear taps) or 4 (a tent over the same 3×3 texels).
  int shadowTaps = 9;

  // Auto is resolved with Detect first.
  static GraphicsSettings For(GraphicsQuality quality);
  // Auto's choice for a driver by its GL_RENDERER text and whether the context is GL ES.
  static GraphicsQuality Detect(std::string_view glRenderer, bool glEs);
  static bool IsSoftwareRasteriser(std::string_view glRenderer);
  // One line for the log: "low: no multisampling, 768² shadow map, 4 shadow taps".
  std::string Describe() const;
};

}  // namespace tumble
