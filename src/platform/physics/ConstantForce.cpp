/*
 * Adds the component's force, relative force and torque to the Rigidbody on its object at each
 * fixed step, all in the same mode.
 */
#include "platform/physics/ConstantForce.h"

#include "platform/core/GameObject.h"
#include "platform/core/ScriptError.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void ConstantForce::Reflect(TypeBuilder<ConstantForce>& t) {
  t.Field("force", &ConstantForce::force)
      .Field("relativeForce", &ConstantForce::relativeForce)
      .Field("torque", &ConstantForce::torque)
      .Field("mode", &ConstantForce::mode);
}

void ConstantForce::FixedUpdate() {
  Rigidbody* body = GetComponent<Rigidbody>();
  // Thrown before anything is added; the body is looked up afresh at each step.
  if (body == nullptr) throw ScriptError("there is no Rigidbody on its object to push");
  body->AddForce(force, mode);
  body->AddRelativeForce(relativeForce, mode);
  body->AddTorque(torque, mode);
}

}  // namespace tumble
