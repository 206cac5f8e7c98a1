#pragma once

#include <string>
#include <vector>

#include "platform/system/UrlOpener.h"

namespace tumble {

// Stands in for the browser in headless runs: logs "OpenURL: <address>" and keeps every
// address it was asked to open, in order, for tests and tools to check.
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool Open(const std::string& address) override;

  const std::vector<std::string>& opened() const { return opened_; }
  void Clear() { opened_.clear(); }

 private:
  std::vector<std::string> opened_;
};

}  // namespace tumble
