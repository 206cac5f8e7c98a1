#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/system/SystemLanguage.h"
#include "platform/tasks/Task.h"

namespace tumble {

class Text;

// The online screen's searching label: the Russian or English base text, animated while
// its object is active with one and then two trailing dots, one change every 0.3 s. Each
// activation starts the cycle afresh from whatever the label shows.
class OnlineSearchText : public Component {
 public:
  std::string RUS;
  std::string ENG;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<OnlineSearchText>& t);

 private:
  static constexpr float kDotStep = 0.3f;

  Task SearchStart();

  SystemLanguage systemLanguage = SystemLanguage::Unknown;
  std::string langStrok;
  std::string langStrok2;
  std::string langStrok3;
  Ref<Text> text;
};

}  // namespace tumble
