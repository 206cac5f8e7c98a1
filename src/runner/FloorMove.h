#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Rigidbody;

// The course's floor, streaming towards the runner along -z by its body's velocity from the
// moment it is enabled, and back at its start each time it is enabled again.
class FloorMove : public Component {
 public:
  float speedZ = 7.0f;  // m/s

  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;

  static void Reflect(TypeBuilder<FloorMove>& t);

 private:
  Vector3 startPosition;
  Ref<Rigidbody> rb;
};

}  // namespace tumble
