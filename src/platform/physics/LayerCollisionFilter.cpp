/*
 * Bullet asks this for pairs its broadphase finds overlapping; a pair refused here gets no
 * narrow-phase test and no contacts.
 */
#include "platform/physics/LayerCollisionFilter.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "platform/core/LayerMask.h"
#include "platform/physics/CollisionObjectOwner.h"

namespace tumble {

bool LayerCollisionFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  // Checked first because the lookups below dereference both objects.
  if (a == nullptr || b == nullptr) return false;
  const Rigidbody* bodyA = CollisionObjectOwner::Body(*a);
  const Rigidbody* bodyB = CollisionObjectOwner::Body(*b);
  if (bodyA == bodyB) return false;  // both static, or one body with its own trigger
  // A static collider against a moving one gets this far, as just one of the two bodies is null.
  return LayerMask::LayersCollide(CollisionObjectOwner::Layer(*a), CollisionObjectOwner::Layer(*b));
}

}  // namespace tumble
