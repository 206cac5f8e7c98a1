#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Turns its object about its own axes at a steady rate, every rendered frame.
class Spinner : public Component {
 public:
  Vector3 degreesPerSecond{0.0f, 90.0f, 0.0f};

  void Update() override;

  static void Reflect(TypeBuilder<Spinner>& t);
};

}  // namespace tumble
