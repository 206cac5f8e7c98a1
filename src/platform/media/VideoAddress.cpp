/*
 * Sorts an address by its prefix and gives back either something to open or a reason for refusing
 * it. SchemeOf picks out the prefix; Resolve then passes http and https through untouched, strips
 * and decodes a file: address, and joins a relative path to the assets folder. Each refusal in
 * Resolve writes its reason through Fail and returns nullopt.
 */
#include "platform/media/VideoAddress.h"

#include <cctype>
#include <filesystem>

namespace tumble {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// file:// addresses carry their path percent-encoded ("My%20Clip.mp4").
std::optional<std::string> PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both hex digits must be there: "a%2" and "%zz" fail the whole text rather than keep a stray
    // '%'.
    if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return std::nullopt;
    // "%20" gives 2 * 16 + 0 = 32, a space.
    const char decoded = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    // A zero byte would cut the path short wherever it is later read as a C string.
    if (decoded == '\0') return std::nullopt;
    out += decoded;
    i += 2;
  }
  return out;
}

bool Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return false;
}

}  // namespace

std::string VideoAddress::SchemeOf(const std::string& address) {
  // The way FFmpeg spots a protocol prefix, so a refusal names the scheme it would have used.
  size_t n = 0;
  while (n < address.size() && (std::isalnum(static_cast<unsigned char>(address[n])) || address[n] == '+' ||
                                address[n] == '-' || address[n] == '.')) {
    ++n;
  }
  // The run of scheme characters has to end at a colon: "clips/a.mp4" stops at the slash and
  // counts as a plain path.
  if (n == 0 || n >= address.size() || address[n] != ':') return {};
  std::string scheme = address.substr(0, n);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

std::optional<std::string> VideoAddress::Resolve(const std::string& address, const std::string& assetRoot,
                                                 std::string* why) {
  if (address.empty()) {
    Fail(why, "no address given");
    return std::nullopt;
  }
  const std::string scheme = SchemeOf(address);
  if (scheme == "http" || scheme == "https") return address;
  std::string path = address;
  if (scheme == "file") {
    std::string rest = address.substr(5);
    // file:///abs/path and file://localhost/abs/path; a file:relative/path stays relative.
    if (rest.rfind("//", 0) == 0) {
      rest = rest.substr(2);
      const size_t slash = rest.find('/');
      const std::string host = rest.substr(0, slash);
      if (!host.empty() && host != "localhost") {
        Fail(why, "file addresses on another host ('" + host + "') are not opened");
        return std::nullopt;
      }
      rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    // Only file: addresses are decoded, so a '%' in a plain path stays part of the file name.
    const std::optional<std::string> decoded = PercentDecoded(rest);
    if (!decoded || decoded->empty()) {
      Fail(why, "the file address has no usable path");
      return std::nullopt;
    }
    path = *decoded;
  } else if (!scheme.empty()) {
    Fail(why, "the '" + scheme + ":' protocol is refused; only file paths, file:// and http/https addresses are opened");
    return std::nullopt;
  }
  const std::filesystem::path p(path);
  if (p.is_absolute()) return path;
  if (assetRoot.empty()) {
    Fail(why, "a relative address needs the scene's assets folder, and this scene has none");
    return std::nullopt;
  }
  return (std::filesystem::path(assetRoot) / p).string();
}

}  // namespace tumble
