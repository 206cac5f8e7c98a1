/*
 * Compares FloatText with the standard library's to_chars and from_chars, which serve as the
 * reference for writing and reading numbers. Small helpers wrap the standard calls, and the tests
 * feed the same input to both sides, so no expected text or value is written by hand.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/FloatText.h"

namespace tumble {
namespace {

std::string ToChars(float v) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  // to_chars writes no terminator, so the end pointer bounds the string. The question mark matches
  // no number's text, so a failed conversion shows up as a mismatch.
  return ec == std::errc() ? std::string(text, end) : "?";
}

// The desktop's std::to_chars is the reference the web build's stand-in must match.
TEST(CoreFloatTextTest, WritesWhatToCharsWritesForAFloat) {
  // Includes values on both sides of the switch to exponents, where the shorter form wins and a
  // tie stays plain: 10000 keeps its five digits, but 100000 becomes 1e+05.
  const float cases[] = {0.0f, -0.0f, 1.0f, -2.0f, 0.1f, 1.7f, 100.0f, 10000.0f, 1e5f, 123456.0f, 1e6f, 1e12f,
                         1e-4f, 1.5e-5f, 0.001f, 3.14159265f, -1e-30f, 16777216.0f, 1e38f,
                         std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
  for (const float v : cases) EXPECT_EQ(FloatText::Shortest(v), ToChars(v)) << v;

  // And across the whole range, bit patterns spread evenly over it.
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 0x00012345u) {
    // The loop stops below 0x7f800000, the bit pattern of infinity, so each value is finite. It
    // visits about 28,700 patterns, and negating each one covers the other sign.
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    ASSERT_EQ(FloatText::Shortest(v), ToChars(v)) << bits;
    ASSERT_EQ(FloatText::Shortest(-v), ToChars(-v)) << bits;
  }
}

template <typename T>
std::optional<T> FromChars(const std::string& text) {
  T v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed: "2s" parses as 2 but leaves the s, so it counts as refused.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

TEST(CoreFloatTextTest, ReadsWhatFromCharsReadsAndRefusesWhatItRefuses) {
  // Several cases separate the two types: 1e39 is too large for a float but fits a double.
  const std::string cases[] = {"0", "-0", "2", "-2.5", ".5", "5.", "1e3", "1e+3", "1E-3", "3.4028235e38", "1e39",
                               "1e-40", "1e-50", "1e-320", "1e-400", "1e999", "inf", "-inf", "nan", "infinity", "", " 2", "2 ", "+2",
                               "-", "e3", "0x10", "1e", "2s", "1,5", "--1", "0.1"};
  for (const std::string& text : cases) {
    const std::optional<float> f = FromChars<float>(text);
    const std::optional<float> ours = FloatText::ParseFloat(text);
    EXPECT_EQ(ours.has_value(), f.has_value()) << '"' << text << '"';
    // NaN never equals itself, so for it only the acceptance check above applies.
    if (ours && f && !std::isnan(*f)) {
      EXPECT_EQ(*ours, *f) << text;
    }
    const std::optional<double> d = FromChars<double>(text);
    const std::optional<double> oursDouble = FloatText::ParseDouble(text);
    EXPECT_EQ(oursDouble.has_value(), d.has_value()) << '"' << text << '"';
    if (oursDouble && d && !std::isnan(*d)) {
      EXPECT_EQ(*oursDouble, *d) << text;
    }
  }
}

}  // namespace
}  // namespace tumble
