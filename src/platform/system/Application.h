#pragma once

#include <optional>
#include <string>

#include "platform/system/SystemLanguage.h"
#include "platform/system/UrlOpener.h"

namespace tumble {

// What the game asks of the system it runs on.
class Application {
 public:
  // The --language value when one is set, else the user's locale (LocaleLanguage::FromEnvironment).
  static SystemLanguage systemLanguage();
  // From --language: an ISO code, a locale or an enumeration name. One that names no language
  // is logged once and gives Unknown. nullopt goes back to the locale.
  static void SetLanguageOverride(const std::optional<std::string>& code);

  // Opens an http or https address; anything else is refused with a log line naming its scheme.
  // Returns whether the address was handed to the opener.
  static bool OpenURL(const std::string& address);
  // The opener OpenURL uses, owned by the caller (a RecordingUrlOpener for --headless);
  // nullptr restores the system browser.
  static void SetUrlOpener(UrlOpener* opener);
};

}  // namespace tumble
