/*
 * Pins down how a graphics quality is picked from the GL driver's renderer string and what each
 * quality costs. The first test feeds driver names through detection, and the second compares the
 * settings tables, their printed descriptions and the parsing of quality names.
 */
#include "platform/render/GraphicsSettings.h"

#include <gtest/gtest.h>

namespace tumble {
namespace {

TEST(GraphicsSettingsTest, AutoFollowsTheDriver) {
  struct Case {
    const char* renderer;
    bool glEs;
    GraphicsQuality expected;
  };
  // Software rasterisers get Low whether or not the context is GL ES; otherwise ES means Medium
  // and desktop GL means High. The Radeon name also contains "LLVM", so that word alone must not
  // mark a driver as software. An empty name falls through to the desktop default.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", false, GraphicsQuality::Low},
      {"llvmpipe (LLVM 15.0.6, 128 bits)", true, GraphicsQuality::Low},
      {"softpipe", false, GraphicsQuality::Low},
      {"Google SwiftShader", true, GraphicsQuality::Low},
      {"Apple Software Renderer", false, GraphicsQuality::Low},
      {"Mali-G78", true, GraphicsQuality::Medium},
      {"Adreno (TM) 640", true, GraphicsQuality::Medium},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false, GraphicsQuality::High},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", false, GraphicsQuality::High},
      {"", false, GraphicsQuality::High},
  };
  for (const Case& c : cases) EXPECT_EQ(GraphicsSettings::Detect(c.renderer, c.glEs), c.expected) << c.renderer;
}

TEST(GraphicsSettingsTest, EachQualitySpendsLessThanTheOneAbove) {
  const GraphicsSettings high = GraphicsSettings::For(GraphicsQuality::High);
  const GraphicsSettings medium = GraphicsSettings::For(GraphicsQuality::Medium);
  const GraphicsSettings low = GraphicsSettings::For(GraphicsQuality::Low);
  // With no driver name to go by, Auto resolves to High, and the result carries the resolved
  // quality instead of Auto.
  EXPECT_EQ(GraphicsSettings::For(GraphicsQuality::Auto).quality, GraphicsQuality::High);
  EXPECT_EQ(high.msaaSamples, 4);
  EXPECT_EQ(medium.msaaSamples, 4) << "a phone's tiled GPU multisamples on chip";
  EXPECT_EQ(low.msaaSamples, 0);
  EXPECT_GT(high.shadowMapSize, medium.shadowMapSize);
  EXPECT_GT(high.shadowTaps, medium.shadowTaps);
  EXPECT_GT(medium.shadowMapSize, low.shadowMapSize);
  EXPECT_EQ(low.shadowTaps, medium.shadowTaps);
  EXPECT_EQ(low.Describe(), "low: no multisampling, 768² shadow map, 4 shadow taps");
  EXPECT_EQ(high.Describe(), "high: 4x multisampling, 2048² shadow map, 9 shadow taps");
  EXPECT_EQ(ParseGraphicsQuality("medium"), GraphicsQuality::Medium);
  EXPECT_EQ(ParseGraphicsQuality("ultra"), std::nullopt);
}

}  // namespace
}  // namespace tumble
