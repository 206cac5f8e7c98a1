#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tumble {

// Decides which addresses may go to the system browser: http and https ones with a host.
class WebAddress {
 public:
  // Why address must not be opened, naming a refused scheme; nullopt when it may be.
  static std::optional<std::string> WhyRefused(std::string_view address);
  // True when address may be opened; otherwise logs why and returns false.
  static bool CheckOpenable(std::string_view address);
  // address with control characters written as \xNN, so a log entry stays one line.
  static std::string Printable(std::string_view address);
};

}  // namespace tumble
