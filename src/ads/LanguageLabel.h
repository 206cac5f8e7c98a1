#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Puts the Russian or the English text on the label of its own object before its first
// frame: Russian on a Russian device, English on every other. The consent and rate-us
// screens use it until they switch to the menu's LocalLang, which reads the same fields.
class LanguageLabel : public Component {
 public:
  std::string RUS;
  std::string ENG;

  void Start() override;

  static void Reflect(TypeBuilder<LanguageLabel>& t);
};

}  // namespace tumble
