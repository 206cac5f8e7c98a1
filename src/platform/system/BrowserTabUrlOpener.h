#pragma once

#include <string>

#include "platform/system/UrlOpener.h"

namespace tumble {

// Opens addresses in a new browser tab, the system browser of a page. The new tab gets no
// handle on the game's page (noopener).
class BrowserTabUrlOpener final : public UrlOpener {
 public:
  // Refuses (and logs) anything WebAddress refuses; false when the browser blocked the tab.
  bool Open(const std::string& address) override;
};

}  // namespace tumble
