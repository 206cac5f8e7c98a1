#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tumble {

// How values from files appear in error messages: always on one line, control characters
// and NUL escaped, long values cut, so a refusal stays one readable line whatever the
// file held.
class ValueText {
 public:
  static constexpr std::size_t kMaxValueChars = 60;
  static constexpr std::size_t kMaxLineChars = 240;

  // A value as JSON text: 1e+39, "Sideways", [1, 2, ...].
  static std::string Of(const nlohmann::json& value);
  // Text from a file in single quotes, with \n, \u0000, \' and \\ escapes: 'Canvas/Pl\u0000ay'.
  static std::string Quoted(std::string_view text);
  // Text that is already a message or a JSON path: escaped, not quoted, cut at kMaxLineChars.
  static std::string Line(std::string_view text);

 private:
  static std::string Cut(std::string text, std::size_t maxChars, std::size_t originalBytes);
};

}  // namespace tumble
