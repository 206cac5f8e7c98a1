#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Switches another object on and off with a repeating call by name, and says so once
// after a delayed call.
class Blinker : public Component {
 public:
  Ref<GameObject> target;
  float firstDelay = 0.5f;
  float period = 0.5f;

  void Start() override;
  void Toggle();
  void Announce();

  static void Reflect(TypeBuilder<Blinker>& t);

 private:
  int toggles = 0;
};

}  // namespace tumble
