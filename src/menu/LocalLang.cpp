/*
 * Chooses between RUS and ENG by the device language and writes the result to the Text on the same
 * object. The choice is made once, in Start, so a later language change has no effect here.
 */
#include "menu/LocalLang.h"

#include "platform/core/GameObject.h"
#include "platform/system/Application.h"
#include "platform/ui/Text.h"

namespace tumble {

void LocalLang::Start() {
  systemLanguage = Application::systemLanguage();
  text = GetComponent<Text>();
  langStrok = systemLanguage == SystemLanguage::Russian ? RUS : ENG;
  text->text = langStrok;
}

void LocalLang::Reflect(TypeBuilder<LocalLang>& t) {
  t.State("systemLanguage", &LocalLang::systemLanguage)
      .State("langStrok", &LocalLang::langStrok)
      .State("text", &LocalLang::text)
      .Field("RUS", &LocalLang::RUS)
      .Field("ENG", &LocalLang::ENG);
}

}  // namespace tumble
