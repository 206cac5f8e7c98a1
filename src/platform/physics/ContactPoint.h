#pragma once

#include "platform/core/Vector3.h"

namespace tumble {

class Collider;

// One point where two colliders touch, as seen by the collider receiving the contact.
struct ContactPoint {
  Vector3 point;       // world position, midway between the two surfaces
  Vector3 normal;      // unit, pointing from the other collider towards this one
  float separation = 0.0f;  // negative while the two overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

}  // namespace tumble
