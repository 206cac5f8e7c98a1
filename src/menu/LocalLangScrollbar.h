#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/system/SystemLanguage.h"

namespace tumble {

// Shows the Russian or the English version of a prepared panel and hides the other, once
// before its first frame: Russian on a Russian device, English on every other.
class LocalLangScrollbar : public Component {
 public:
  Ref<GameObject> RUS_scrollbar;
  Ref<GameObject> ENG_scrollbar;

  void Start() override;

  static void Reflect(TypeBuilder<LocalLangScrollbar>& t);

 private:
  SystemLanguage systemLanguage = SystemLanguage::Unknown;
};

}  // namespace tumble
