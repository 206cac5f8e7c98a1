#include "platform/core/FloatText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tumble {

std::string FloatText::Shortest(float v) {
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == 0.0f) return std::signbit(v) ? "-0" : "0";

  // The shortest scientific form that reads back exactly: at most 9 digits for a float.
  char scientific[32];
  int digits = 1;
  for (; digits < 9; ++digits) {
    std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(v));
    if (std::strtof(scientific, nullptr) == v) break;
  }
  std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(v));

  // The same digits written out in fixed notation.
  const std::string text = scientific;
  const bool negative = text[0] == '-';
  std::string mantissa;
  std::size_t at = negative ? 1 : 0;
  for (; text[at] != 'e'; ++at) {
    if (text[at] != '.') mantissa += text[at];
  }
  const int exponent = std::atoi(text.c_str() + at + 1);
  std::string fixed;
  const int count = static_cast<int>(mantissa.size());
  if (exponent >= count - 1) {
    // A whole number: written exactly, as long as the shortest digits padded with zeros.
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(v)));
    fixed = whole;
  } else if (exponent >= 0) {
    fixed = mantissa.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
            mantissa.substr(static_cast<std::size_t>(exponent + 1));
  } else {
    fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
  }
  if (negative) fixed = "-" + fixed;
  return fixed.size() <= text.size() ? fixed : text;
}

}  // namespace tumble
