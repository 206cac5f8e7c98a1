#pragma once

#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// A spinning cross: each physics step it turns about its own up axis by rotateSpeed degrees.
class CrestRotate : public Component {
 public:
  float rotateSpeed = 120.0f;  // degrees per physics step

  void FixedUpdate() override;

  static void Reflect(TypeBuilder<CrestRotate>& t);
};

}  // namespace tumble
