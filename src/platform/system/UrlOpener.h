#pragma once

#include <string>

namespace tumble {

// Hands a checked web address to whatever shows it: the system browser, or a recorder when
// there is no desktop (headless runs, tests).
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Returns whether the address was handed on.
  virtual bool Open(const std::string& address) = 0;
};

}  // namespace tumble
