#include "platform/physics/DynamicsWorld.h"

#include "platform/physics/CollisionObjectOwner.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    if (b->isKinematicObject()) continue;  // it turns as fast as it is moved
    const Rigidbody* owner = CollisionObjectOwner::Body(*b);
    if (owner == nullptr || !(owner->maxAngularVelocity >= 0)) continue;
    const btScalar cap = owner->maxAngularVelocity;
    const btVector3 w = b->getAngularVelocity();
    const btScalar s2 = w.length2();
    if (s2 > cap * cap) b->setAngularVelocity(w * (cap / btSqrt(s2)));
  }
  btDiscreteDynamicsWorld::integrateTransforms(timeStep);
}

void DynamicsWorld::saveKinematicState(btScalar) {}

}  // namespace tumble
