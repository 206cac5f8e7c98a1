#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tumble {

// Floating-point numbers to and from text by the rules of std::to_chars and
// std::from_chars, which the web build's libc++ lacks for floating point.
class FloatText {
 public:
  // The fewest digits that read back as the same float, in fixed or scientific notation,
  // whichever is shorter (fixed on a tie).
  static std::string Shortest(float v);
  // The whole text as a decimal number ("2", "-0.5", "1e3", "inf"): no leading space or
  // '+', no hexadecimal; nullopt for anything else or a value out of the type's range.
  static std::optional<float> ParseFloat(std::string_view text);
  static std::optional<double> ParseDouble(std::string_view text);
};

}  // namespace tumble
