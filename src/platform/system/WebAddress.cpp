/*
 * Checks a web address by taking it apart in place: the scheme is cut off first, then the host is
 * found in what follows. The helpers return views into the caller's text, so these last only as
 * long as that text. CheckOpenable turns a refusal into a log entry, and text quoted from the
 * address passes through Printable first.
 */
#include "platform/system/WebAddress.h"

#include <cstdio>

#include "platform/core/Debug.h"

namespace tumble {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsControlOrSpace(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would pass as control characters
  // without this cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f;
}

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// RFC 3986: scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), ended by ':'.
std::optional<std::string_view> SchemeOf(std::string_view address) {
  const std::size_t colon = address.find(':');
  // The first character must be a letter, so an address that starts with a space is refused as
  // having no scheme.
  if (colon == std::string_view::npos || colon == 0 || !IsAsciiLetter(address[0])) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = address[i];
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return address.substr(0, colon);
}

// The host of "//[userinfo@]host[:port]" right after the scheme; empty when there is none.
std::string_view HostOf(std::string_view afterScheme) {
  if (afterScheme.substr(0, 2) != "//") return {};
  std::string_view authority = afterScheme.substr(2);
  // The authority is cut off before '@' is looked for, so an '@' in the path is not taken for
  // userinfo: "//host/a@b" gives "host", and "//u@host:80/x" gives "host" too.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  // A bracketed IPv6 host holds colons itself, so it ends at ']' and not at the first ':':
  // "[::1]:80" gives "::1".
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    return close == std::string_view::npos ? std::string_view{} : authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

}  // namespace

// The first test that fails gives the reason, so the order decides which one is reported.
std::optional<std::string> WebAddress::WhyRefused(std::string_view address) {
  if (address.empty()) return "the address is empty";
  const std::optional<std::string_view> scheme = SchemeOf(address);
  if (!scheme) return "it has no scheme";
  const std::string lowerScheme = Lower(*scheme);
  if (lowerScheme != "http" && lowerScheme != "https") {
    return "scheme \"" + Printable(*scheme) + "\" is not http or https";
  }
  for (const char c : address) {
    if (IsControlOrSpace(c)) return "it contains a space or control character";
  }
  // The 1 skips the ':' that SchemeOf stopped at.
  if (HostOf(address.substr(scheme->size() + 1)).empty()) return "it has no host";
  return std::nullopt;
}

bool WebAddress::CheckOpenable(std::string_view address) {
  const std::optional<std::string> why = WhyRefused(address);
  if (why) Debug::LogWarning("OpenURL refused \"" + Printable(address) + "\": " + *why);
  return !why;
}

std::string WebAddress::Printable(std::string_view address) {
  std::string result;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      // Four characters, such as \x0a for a newline, and the terminating null.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      result += escaped;
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace tumble
