#pragma once

#include <btBulletDynamicsCommon.h>

namespace tumble {

// Bullet's discrete world, with each body's angular speed capped at its Rigidbody's
// maxAngularVelocity between the solver and the integration. Capping after the step would
// let one step turn a body by whatever the solver asked: a stiff drive closes its error in
// one step.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void integrateTransforms(btScalar timeStep) override;
};

}  // namespace tumble
