#pragma once

#include <string>

#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Text.h"

namespace tumble {

// Counts what buttons bound to it report and shows the count in a label: the smallest
// thing a Button's onClick can drive.
class ClickCounter : public Component {
 public:
  Ref<Text> label;
  std::string prefix;
  int count = 0;

  void Increment(int amount);
  void Reset();
  void Awake() override;

  static void Reflect(TypeBuilder<ClickCounter>& t);

 private:
  void Show();
};

}  // namespace tumble
