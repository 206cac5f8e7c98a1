#pragma once

#include <btBulletDynamicsCommon.h>

#include "platform/physics/DynamicsWorld.h"

namespace tumble::test {

// The engine's Bullet world (its own stages, islands solved in small groups, the AABB-gated
// narrow phase) with one angular speed cap for every body, where the engine gives each body
// its Rigidbody's.
//
// Bodies never sleep in the engine, so every island is solved every step.
class RawDynamicsWorld : public DynamicsWorld {
 public:
  using DynamicsWorld::DynamicsWorld;

  // For the bodies in the world and those added later; <= 0: no cap.
  void SetMaxAngularSpeed(btScalar s) {
    maxAngularSpeed_ = s;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) ApplyCap(*m_nonStaticRigidBodies[i]);
  }

  void addRigidBody(btRigidBody* body) override {
    DynamicsWorld::addRigidBody(body);
    ApplyCap(*body);
  }
  void addRigidBody(btRigidBody* body, int group, int mask) override {
    DynamicsWorld::addRigidBody(body, group, mask);
    ApplyCap(*body);
  }

 private:
  void ApplyCap(const btRigidBody& body) {
    if (body.isInWorld()) SetAngularSpeedCap(body, maxAngularSpeed_ > 0 ? maxAngularSpeed_ : btScalar(-1));
  }

  btScalar maxAngularSpeed_ = 0;
};

}  // namespace tumble::test
