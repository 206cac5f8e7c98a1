#include "platform/core/FloatText.h"

#include <cerrno>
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

namespace {

template <typename T, typename Parse>
std::optional<T> ParseWhole(std::string_view text, Parse parse) {
  // What strto* takes and from_chars does not: leading space, a leading '+', hexadecimal.
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  if (text.empty() || kSpace.find(text.front()) != std::string_view::npos || text.front() == '+' ||
      text.find_first_of("xX") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string terminated(text);
  char* end = nullptr;
  errno = 0;
  const T v = parse(terminated.c_str(), &end);
  if (end != terminated.c_str() + terminated.size()) return std::nullopt;
  // Out of range is an overflow or an underflow to zero; a subnormal result is a value.
  if (errno == ERANGE && (v == 0 || std::isinf(v))) return std::nullopt;
  return v;
}

}  // namespace

std::optional<float> FloatText::ParseFloat(std::string_view text) {
  return ParseWhole<float>(text, [](const char* s, char** end) { return std::strtof(s, end); });
}

std::optional<double> FloatText::ParseDouble(std::string_view text) {
  return ParseWhole<double>(text, [](const char* s, char** end) { return std::strtod(s, end); });
}

}  // namespace tumble
