#pragma once

#include <btBulletDynamicsCommon.h>

namespace tumble {

// Bullet's discrete world with the engine's changes:
// - each body's angular speed is capped at its Rigidbody's maxAngularVelocity between the
//   solver and the integration. Capping after the step would let one step turn a body by
//   whatever the solver asked: a stiff drive closes its error in one step.
// - kinematic bodies keep the velocity the engine gives them and stay where they are during
//   the step (the engine moves them to their target after it), so what they push or hold
//   moves with them in the same step. Bullet would put them at the target first and take
//   the velocity from the jump, which leaves a held body a step behind.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void integrateTransforms(btScalar timeStep) override;
  void saveKinematicState(btScalar timeStep) override;
};

}  // namespace tumble
