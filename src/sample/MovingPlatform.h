#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Rigidbody;

// Carries what stands on it back and forth: the kinematic body on its object travels from
// where it starts to start + travel at speed, waits waitTime at each end, and returns.
// It moves by MovePosition each physics step, so the solver sees its velocity and friction
// takes riders along.
class MovingPlatform : public Component {
 public:
  Vector3 travel{0.0f, 0.0f, 8.0f};
  float speed = 2.0f;
  float waitTime = 1.0f;

  void Start() override;
  void FixedUpdate() override;

  static void Reflect(TypeBuilder<MovingPlatform>& t);

 private:
  Vector3 start;
  // 0 at the start, 1 at the far end.
  float along = 0.0f;
  bool outward = true;
  float waiting = 0.0f;
};

}  // namespace tumble
