#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/system/SystemLanguage.h"

namespace tumble {

class Text;

// Puts the Russian or the English text on the label of its own object, once before its
// first frame: Russian on a Russian device, English on every other.
class LocalLang : public Component {
 public:
  std::string RUS;
  std::string ENG;

  void Start() override;

  static void Reflect(TypeBuilder<LocalLang>& t);

 private:
  SystemLanguage systemLanguage = SystemLanguage::Unknown;
  std::string langStrok;
  Ref<Text> text;
};

}  // namespace tumble
