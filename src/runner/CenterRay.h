#pragma once

#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// A spinning beam: each physics step it turns about its own up axis by speedRotate degrees.
class CenterRay : public Component {
 public:
  float speedRotate = 3.0f;  // degrees per physics step

  void FixedUpdate() override;

  static void Reflect(TypeBuilder<CenterRay>& t);
};

}  // namespace tumble
