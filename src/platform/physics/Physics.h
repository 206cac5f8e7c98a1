#pragma once

#include "platform/core/Mathf.h"
#include "platform/core/Vector3.h"
#include "platform/physics/RaycastHit.h"

namespace tumble {

class PhysicsWorld;

// Queries on the newest scene's physics (PhysicsWorld::Newest). Rays never
// hit triggers, and a ray starting inside a collider does not hit that collider. Layers come
// from LayerMask (GetMask, NameToLayer); a collider's layer is its object's.
class Physics {
 public:
  // Every layer except "Ignore Raycast" (layer 2).
  static constexpr int kDefaultRaycastLayers = ~(1 << 2);
  static constexpr int kAllLayers = -1;

  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::kInfinity,
                      int layerMask = kDefaultRaycastLayers);
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = Mathf::kInfinity, int layerMask = kDefaultRaycastLayers);

 private:
  static PhysicsWorld* World();
};

}  // namespace tumble
