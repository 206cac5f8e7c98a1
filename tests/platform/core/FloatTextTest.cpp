#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/core/FloatText.h"

namespace tumble {
namespace {

std::string ToChars(float v) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  return ec == std::errc() ? std::string(text, end) : "?";
}

// The desktop's std::to_chars is the reference the web build's stand-in must match.
TEST(CoreFloatTextTest, WritesWhatToCharsWritesForAFloat) {
  const float cases[] = {0.0f, -0.0f, 1.0f, -2.0f, 0.1f, 1.7f, 100.0f, 10000.0f, 1e5f, 123456.0f, 1e6f, 1e12f,
                         1e-4f, 1.5e-5f, 0.001f, 3.14159265f, -1e-30f, 16777216.0f, 1e38f,
                         std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
  for (const float v : cases) EXPECT_EQ(FloatText::Shortest(v), ToChars(v)) << v;

  // And across the whole range, bit patterns spread evenly over it.
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 0x00012345u) {
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    ASSERT_EQ(FloatText::Shortest(v), ToChars(v)) << bits;
    ASSERT_EQ(FloatText::Shortest(-v), ToChars(-v)) << bits;
  }
}

}  // namespace
}  // namespace tumble
