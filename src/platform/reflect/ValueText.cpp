/*
 * Turns values and text into single-line excerpts of bounded length for messages. For strings,
 * each entry point takes slightly more than the limit from the start, escapes that, and cuts the
 * result back if it is too long, noting the original length in bytes.
 */
#include "platform/reflect/ValueText.h"

#include <nlohmann/json.hpp>

namespace tumble {

namespace {

// A cut never splits a UTF-8 sequence, so the message stays valid text.
std::size_t CharBoundary(std::string_view text, std::size_t at) {
  // Also keeps the index below inside the text.
  if (at >= text.size()) return text.size();
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

std::string Escaped(std::string_view text, bool quotes) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (quotes && (c == '\\' || c == '\'')) {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// originalBytes comes separately because text may already be a shortened, escaped form of the
// value.
std::string ValueText::Cut(std::string text, std::size_t maxChars, std::size_t originalBytes) {
  if (text.size() <= maxChars) return text;
  text.resize(CharBoundary(text, maxChars));
  return text + "... (" + std::to_string(originalBytes) + " bytes)";
}

std::string ValueText::Of(const nlohmann::json& value) {
  if (value.is_string()) {
    // Only the start is dumped: a 5 MB value costs no more than a short one.
    const std::string& whole = value.get_ref<const std::string&>();
    const std::string head = whole.substr(0, CharBoundary(whole, kMaxValueChars + 1));
    // Invalid UTF-8 is replaced here; the default handler would throw instead of giving a message.
    const std::string text = nlohmann::json(head).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return Cut(text, kMaxValueChars, whole.size());
  }
  // Non-strings are dumped whole before the cut, so the cost follows their size.
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return Cut(text, kMaxValueChars, text.size());
}

std::string ValueText::Quoted(std::string_view text) {
  // Only the start is escaped: a 5 MB value costs no more than a short one.
  const std::string_view head = text.substr(0, CharBoundary(text, kMaxValueChars + 1));
  std::string out = Escaped(head, true);
  // Escaping can lengthen a short text past the limit: 20 NUL bytes become 120 characters.
  if (head.size() < text.size() || out.size() > kMaxValueChars) {
    out.resize(CharBoundary(out, kMaxValueChars));
    return "'" + out + "'... (" + std::to_string(text.size()) + " bytes)";
  }
  return "'" + out + "'";
}

std::string ValueText::Line(std::string_view text) {
  const std::string_view head = text.substr(0, CharBoundary(text, kMaxLineChars + 1));
  std::string out = Escaped(head, false);
  if (head.size() < text.size() || out.size() > kMaxLineChars) {
    out.resize(CharBoundary(out, kMaxLineChars));
    return out + "... (" + std::to_string(text.size()) + " bytes)";
  }
  return out;
}

}  // namespace tumble
