/*
 * Tells the game the user's language and opens web addresses, with both choices kept in one
 * process-wide state. A language override wins over the environment, and a replaced opener stands
 * in for the system browser until null is set.
 */
#include "platform/system/Application.h"

#include "platform/core/Debug.h"
#include "platform/system/LocaleLanguage.h"
#include "platform/system/WebAddress.h"

// The system browser: the desktop's, or a new tab beside the game's page.
#ifdef __EMSCRIPTEN__
#include "platform/system/BrowserTabUrlOpener.h"
using SystemBrowser = tumble::BrowserTabUrlOpener;
#else
#include "platform/system/XdgUrlOpener.h"
using SystemBrowser = tumble::XdgUrlOpener;
#endif

namespace tumble {

namespace {

struct ApplicationState {
  std::optional<SystemLanguage> languageOverride;
  SystemBrowser browser;
  // Points into this same object, so a copy of the state would still refer to the original's
  // browser.
  UrlOpener* opener = &browser;
};

ApplicationState& State() {
  static ApplicationState state;
  return state;
}

}  // namespace

SystemLanguage Application::systemLanguage() {
  const ApplicationState& s = State();
  return s.languageOverride ? *s.languageOverride : LocaleLanguage::FromEnvironment();
}

void Application::SetLanguageOverride(const std::optional<std::string>& code) {
  ApplicationState& s = State();
  if (!code) {
    s.languageOverride.reset();
    return;
  }
  std::optional<SystemLanguage> language = LocaleLanguage::FromCode(*code);
  if (!language) {
    Debug::LogWarning("--language \"" + WebAddress::Printable(*code) + "\" names no known language; using Unknown");
    // Unknown is stored as a real override, so systemLanguage returns it and does not fall back to
    // the locale.
    language = SystemLanguage::Unknown;
  }
  s.languageOverride = language;
}

bool Application::OpenURL(const std::string& address) {
  // Checked before the opener is chosen, so a replacement also receives only addresses that pass.
  if (!WebAddress::CheckOpenable(address)) return false;
  return State().opener->Open(address);
}

void Application::SetUrlOpener(UrlOpener* opener) {
  ApplicationState& s = State();
  s.opener = opener != nullptr ? opener : &s.browser;
}

}  // namespace tumble
