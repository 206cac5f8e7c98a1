#pragma once

#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/tasks/Task.h"

namespace tumble {

// Moves its object up and down: a task flips the direction every `period` seconds and
// the physics step moves it, so both clocks show in a trace of its height.
class Hopper : public Component {
 public:
  float speed = 1.0f;
  float period = 0.5f;

  void Start() override;
  void FixedUpdate() override;
  Task Flip();

  static void Reflect(TypeBuilder<Hopper>& t);

 private:
  float direction = 1.0f;
  int flips = 0;
};

}  // namespace tumble
