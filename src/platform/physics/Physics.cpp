/*
 * Forwards ray queries to the newest physics world; with no world alive they report no hit.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/PhysicsWorld.h"

namespace tumble {

PhysicsWorld* Physics::World() { return PhysicsWorld::Newest(); }

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask) {
  PhysicsWorld* world = World();
  return world != nullptr && world->Raycast(origin, direction, maxDistance, layerMask, nullptr);
}

// On a miss hit keeps its old contents, since the world fills it in only when it returns true.
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
  PhysicsWorld* world = World();
  return world != nullptr && world->Raycast(origin, direction, maxDistance, layerMask, &hit);
}

}  // namespace tumble
