/*
 * Picks one of the two reflected texts by device language in Start and writes it to the Text
 * beside it.
 */
#include "ads/LanguageLabel.h"

#include "platform/core/GameObject.h"
#include "platform/core/ScriptError.h"
#include "platform/system/Application.h"
#include "platform/ui/Text.h"

namespace tumble {

void LanguageLabel::Start() {
  Text* label = GetComponent<Text>();
  // Without a Text there is nothing to write to, so Start throws.
  if (label == nullptr) throw ScriptError("no Text label on this object");
  label->text = Application::systemLanguage() == SystemLanguage::Russian ? RUS : ENG;
}

void LanguageLabel::Reflect(TypeBuilder<LanguageLabel>& t) {
  t.Field("RUS", &LanguageLabel::RUS).Field("ENG", &LanguageLabel::ENG);
}

}  // namespace tumble
