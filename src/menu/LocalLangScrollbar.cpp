/*
 * Activates one of two prepared objects by the device language and deactivates the other. Start
 * sets both flags in either branch, so the result does not depend on how the scene left them.
 */
#include "menu/LocalLangScrollbar.h"

#include "platform/system/Application.h"

namespace tumble {

void LocalLangScrollbar::Start() {
  systemLanguage = Application::systemLanguage();
  if (systemLanguage == SystemLanguage::Russian) {
    RUS_scrollbar->SetActive(true);
    ENG_scrollbar->SetActive(false);
  } else {
    RUS_scrollbar->SetActive(false);
    ENG_scrollbar->SetActive(true);
  }
}

void LocalLangScrollbar::Reflect(TypeBuilder<LocalLangScrollbar>& t) {
  t.State("systemLanguage", &LocalLangScrollbar::systemLanguage)
      .Field("RUS_scrollbar", &LocalLangScrollbar::RUS_scrollbar)
      .Field("ENG_scrollbar", &LocalLangScrollbar::ENG_scrollbar);
}

}  // namespace tumble
