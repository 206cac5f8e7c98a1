#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// A sliding door on a kinematic body: Open moves it by openOffset from where it starts,
// Close moves it back, at speed metres per second, by MovePosition each physics step, so
// it pushes what stands in its way rather than passing through it.
class Door : public Component {
 public:
  Vector3 openOffset{0.0f, 3.0f, 0.0f};
  float speed = 3.0f;

  void Start() override;
  void FixedUpdate() override;

  void Open();
  void Close();

  static void Reflect(TypeBuilder<Door>& t);

 private:
  Vector3 closedPosition;
  bool isOpen = false;
  // 0 closed, 1 fully open.
  float openAmount = 0.0f;
};

}  // namespace tumble
