#pragma once

#include <vector>

#include "platform/core/Vector3.h"
#include "platform/physics/ContactPoint.h"

namespace tumble {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// What OnCollisionEnter and OnCollisionExit receive: the other side of the contact. Valid
// for the duration of the call only.
struct Collision {
  Collider* collider = nullptr;      // the other collider, never null
  GameObject* gameObject = nullptr;  // the other collider's object
  Transform* transform = nullptr;
  Rigidbody* rigidbody = nullptr;    // the other collider's body; null for a static collider
  // Where they touch; normals point towards the receiver. Empty on exit.
  std::vector<ContactPoint> contacts;
  // Receiver's velocity minus the other's, both as they were before the step that brought
  // (or, on exit, last had) them together.
  Vector3 relativeVelocity;
};

}  // namespace tumble
