/*
 * Keeps the raw address but logs its escaped form, and reports success for whatever it is given.
 */
#include "platform/system/RecordingUrlOpener.h"

#include "platform/core/Debug.h"
#include "platform/system/WebAddress.h"

namespace tumble {

bool RecordingUrlOpener::Open(const std::string& address) {
  opened_.push_back(address);
  Debug::Log("OpenURL: " + WebAddress::Printable(address));
  return true;
}

}  // namespace tumble
