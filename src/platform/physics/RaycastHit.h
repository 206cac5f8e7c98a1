#pragma once

#include "platform/core/Vector3.h"

namespace tumble {

class Collider;
class Rigidbody;
class Transform;

// The nearest surface a ray met.
struct RaycastHit {
  Vector3 point;
  Vector3 normal;  // unit, facing the ray's origin side
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // null for a static collider
  Transform* transform = nullptr;  // of the collider's object
};

}  // namespace tumble
