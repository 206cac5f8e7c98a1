#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"
#include "platform/physics/ForceMode.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Pushes the Rigidbody on its object at every physics step: wind, thrusters, a steady spin.
class ConstantForce : public Component {
 public:
  Vector3 force;          // world axes
  Vector3 relativeForce;  // the object's axes
  Vector3 torque;
  ForceMode mode = ForceMode::Force;

  void FixedUpdate() override;

  static void Reflect(TypeBuilder<ConstantForce>& t);
};

}  // namespace tumble
