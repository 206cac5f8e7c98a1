#pragma once

#include <optional>
#include <string>

namespace tumble {

// Turns a video player's address into what the decoder opens. http:// and https://
// addresses stay as they are; a file:// address and a plain path become a file path, a
// relative one inside the assets folder (never the working directory). Anything else,
// FFmpeg's nested protocols included, is refused.
class VideoAddress {
 public:
  // The address to open, or nullopt with the reason in *why.
  static std::optional<std::string> Resolve(const std::string& address, const std::string& assetRoot, std::string* why);
  // The scheme before "://" or ":", lower-cased; empty for a plain path.
  static std::string SchemeOf(const std::string& address);
};

}  // namespace tumble
