#pragma once

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransformUtil.h>
#include <LinearMath/btVector3.h>

namespace tumble {

// Bullet's per-body integration, as Bullet's sources write it and in the same order of float
// operations, so the results are Bullet's to the bit. Bullet's library calls out for each
// matrix-quaternion conversion and quaternion rotation and passes every intermediate through
// memory; flattened here, a body's step is one run of arithmetic in registers.

// btRigidBody::getLocalInertia.
[[gnu::always_inline]] inline btVector3 LocalInertia(const btRigidBody& body) {
  const btVector3 inertia = body.getInvInertiaDiagLocal();
  return btVector3(inertia.x() != btScalar(0.0) ? btScalar(1.0) / inertia.x() : btScalar(0.0),
                   inertia.y() != btScalar(0.0) ? btScalar(1.0) / inertia.y() : btScalar(0.0),
                   inertia.z() != btScalar(0.0) ? btScalar(1.0) / inertia.z() : btScalar(0.0));
}

// btRigidBody::computeGyroscopicImpulseImplicit_Body: one Newton step of the implicit
// gyroscopic term in the body's frame.
[[gnu::flatten]] inline btVector3 GyroscopicImpulseImplicitBody(const btRigidBody& body, btScalar step) {
  const btVector3 idl = LocalInertia(body);
  const btVector3 omega1 = body.getAngularVelocity();
  const btQuaternion q = body.getWorldTransform().getRotation();

  btVector3 omegab = quatRotate(q.inverse(), omega1);
  btMatrix3x3 ib;
  ib.setValue(idl.x(), 0, 0, 0, idl.y(), 0, 0, 0, idl.z());
  const btVector3 ibo = ib * omegab;
  const btVector3 f = step * omegab.cross(ibo);

  btMatrix3x3 skew0;
  omegab.getSkewSymmetricMatrix(&skew0[0], &skew0[1], &skew0[2]);
  const btVector3 om = ib * omegab;
  btMatrix3x3 skew1;
  om.getSkewSymmetricMatrix(&skew1[0], &skew1[1], &skew1[2]);

  const btMatrix3x3 j = ib + (skew0 * ib - skew1) * step;
  const btVector3 omegaDiv = j.solve33(f);
  omegab = omegab - omegaDiv;
  const btVector3 omega2 = quatRotate(q, omegab);
  return omega2 - omega1;
}

// btRigidBody::predictIntegratedTransform followed by proceedToTransform, for a body that is
// not kinematic: the pose its velocities reach in the step, with the inertia turned to it.
[[gnu::flatten]] inline void IntegrateMovingBody(btRigidBody& body, btScalar step) {
  btTransform predicted;
  btTransformUtil::integrateTransform(body.getWorldTransform(), body.getLinearVelocity(), body.getAngularVelocity(),
                                      step, predicted);
  body.setInterpolationWorldTransform(predicted);
  body.setInterpolationLinearVelocity(body.getLinearVelocity());
  body.setInterpolationAngularVelocity(body.getAngularVelocity());
  body.setWorldTransform(predicted);
  body.updateInertiaTensor();
}

}  // namespace tumble
