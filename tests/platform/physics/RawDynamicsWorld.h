#pragma once

#include <btBulletDynamicsCommon.h>

#include "platform/physics/DynamicsWorld.h"

namespace tumble::test {

// The engine's Bullet world (islands solved in small groups, no predicted transforms, the
// AABB-gated narrow phase) with one cap for every body's angular speed, as the engine takes
// each body's from its Rigidbody. The cap applies between the solver and the integration,
// as a maximum angular velocity does in PhysX: capped after the step, one step would turn a
// body by whatever the solver asked, and a stiff drive asks to close its error in one step.
//
// Bodies never sleep in the engine, so every island is solved every step.
class RawDynamicsWorld : public DynamicsWorld {
 public:
  using DynamicsWorld::DynamicsWorld;

  void SetMaxAngularSpeed(btScalar s) { maxAngularSpeed_ = s; }  // <= 0: no cap

 protected:
  void integrateTransforms(btScalar timeStep) override {
    if (maxAngularSpeed_ > 0) {
      for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* b = m_nonStaticRigidBodies[i];
        const btVector3 w = b->getAngularVelocity();
        const btScalar s2 = w.length2();
        if (s2 > maxAngularSpeed_ * maxAngularSpeed_) b->setAngularVelocity(w * (maxAngularSpeed_ / btSqrt(s2)));
      }
    }
    DynamicsWorld::integrateTransforms(timeStep);
  }

 private:
  btScalar maxAngularSpeed_ = 0;
};

}  // namespace tumble::test
