#include "platform/system/BrowserTabUrlOpener.h"

#include <emscripten.h>

#include "platform/core/Debug.h"
#include "platform/system/WebAddress.h"

namespace tumble {

namespace {

// With noopener, window.open returns null even when the tab opened; only a thrown error
// (an address the browser will not take) counts as failure.
EM_JS(int, OpenInNewTab, (const char* address), {
  try {
    window.open(UTF8ToString(address), "_blank", "noopener,noreferrer");
    return 1;
  } catch (e) {
    return 0;
  }
});

}  // namespace

bool BrowserTabUrlOpener::Open(const std::string& address) {
  if (!WebAddress::CheckOpenable(address)) return false;
  if (OpenInNewTab(address.c_str()) == 0) {
    Debug::LogError("OpenURL: the browser would not open \"" + WebAddress::Printable(address) + "\"");
    return false;
  }
  return true;
}

}  // namespace tumble
