#pragma once

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransformUtil.h>
#include <LinearMath/btVector3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Bullet's vector, quaternion and matrix operations four floats at a time: each lane gets the
// products and sums Bullet's scalar code gives that component, in the same order. a - b is
// a + (-b) and (-a)·b is -(a·b) in IEEE arithmetic, so a lane whose sum Bullet writes with
// other signs takes negated terms.
namespace simd {

template <int a, int b, int c, int d>
[[gnu::always_inline]] inline __m128 Take(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(d, c, b, a));
}
[[gnu::always_inline]] inline __m128 NegateW(__m128 v) { return _mm_xor_ps(v, _mm_setr_ps(0.f, 0.f, 0.f, -0.f)); }
[[gnu::always_inline]] inline __m128 NegateXYZ(__m128 v) { return _mm_xor_ps(v, _mm_setr_ps(-0.f, -0.f, -0.f, 0.f)); }
[[gnu::always_inline]] inline __m128 Splat(float f) { return _mm_set1_ps(f); }

// quaternion * vector (btQuaternion's operator*).
[[gnu::always_inline]] inline __m128 QuatTimesVector(__m128 q, __m128 w) {
  const __m128 t1 = _mm_mul_ps(NegateW(Take<3, 3, 3, 0>(q)), Take<0, 1, 2, 0>(w));
  const __m128 t2 = _mm_mul_ps(NegateW(Take<1, 2, 0, 1>(q)), Take<2, 0, 1, 1>(w));
  const __m128 t3 = _mm_mul_ps(Take<2, 0, 1, 2>(q), Take<1, 2, 0, 2>(w));
  return _mm_sub_ps(_mm_add_ps(t1, t2), t3);
}
// a *= b (btQuaternion's operator*=).
[[gnu::always_inline]] inline __m128 QuatTimesQuat(__m128 a, __m128 b) {
  const __m128 t1 = _mm_mul_ps(Take<3, 3, 3, 3>(a), b);
  const __m128 t2 = _mm_mul_ps(NegateW(Take<0, 1, 2, 0>(a)), Take<3, 3, 3, 0>(b));
  const __m128 t3 = _mm_mul_ps(NegateW(Take<1, 2, 0, 1>(a)), Take<2, 0, 1, 1>(b));
  const __m128 t4 = _mm_mul_ps(Take<2, 0, 1, 2>(a), Take<1, 2, 0, 2>(b));
  return _mm_sub_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), t4);
}
// quatRotate(rotation, v), given rotation.inverse() too.
[[gnu::always_inline]] inline __m128 QuatRotate(__m128 rotation, __m128 inverse, __m128 v) {
  return QuatTimesQuat(QuatTimesVector(rotation, v), inverse);
}
// btVector3::cross.
[[gnu::always_inline]] inline __m128 Cross(__m128 a, __m128 b) {
  return _mm_sub_ps(_mm_mul_ps(Take<1, 2, 0, 3>(a), Take<2, 0, 1, 3>(b)),
                    _mm_mul_ps(Take<2, 0, 1, 3>(a), Take<1, 2, 0, 3>(b)));
}
// A btMatrix3x3 given by its columns times a vector: each row's dot with it.
[[gnu::always_inline]] inline __m128 Times(__m128 c0, __m128 c1, __m128 c2, __m128 v) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, Take<0, 0, 0, 0>(v)), _mm_mul_ps(c1, Take<1, 1, 1, 1>(v))),
                    _mm_mul_ps(c2, Take<2, 2, 2, 2>(v)));
}
// Column c of the skew-symmetric matrix of v (btVector3::getSkewSymmetricMatrix).
[[gnu::always_inline]] inline void SkewColumns(__m128 v, __m128 (&c)[3]) {
  const __m128 n = _mm_xor_ps(v, _mm_set1_ps(-0.f));
  const float x = _mm_cvtss_f32(v), y = _mm_cvtss_f32(Take<1, 1, 1, 1>(v)), z = _mm_cvtss_f32(Take<2, 2, 2, 2>(v));
  const float nx = _mm_cvtss_f32(n), ny = _mm_cvtss_f32(Take<1, 1, 1, 1>(n)), nz = _mm_cvtss_f32(Take<2, 2, 2, 2>(n));
  c[0] = _mm_setr_ps(0.f, z, ny, 0.f);
  c[1] = _mm_setr_ps(nz, 0.f, x, 0.f);
  c[2] = _mm_setr_ps(y, nx, 0.f, 0.f);
}

}  // namespace simd
#endif

// btRigidBody::computeGyroscopicImpulseImplicit_Body: one Newton step of the implicit
// gyroscopic term in the body's frame.
[[gnu::flatten]] inline btVector3 GyroscopicImpulseImplicitBody(const btRigidBody& body, btScalar step) {
#if defined(__SSE2__)
  using namespace simd;
  const btVector3 idl = LocalInertia(body);
  const btVector3& omega1v = body.getAngularVelocity();
  const __m128 omega1 = _mm_setr_ps(omega1v.x(), omega1v.y(), omega1v.z(), 0.f);
  const btQuaternion qq = body.getWorldTransform().getRotation();
  const __m128 q = _mm_setr_ps(qq.x(), qq.y(), qq.z(), qq.w());
  const __m128 qInverse = NegateXYZ(q);

  const __m128 omegab = QuatRotate(qInverse, q, omega1);
  // The inertia's columns: the diagonal, zeros elsewhere.
  const __m128 ib[3] = {_mm_setr_ps(idl.x(), 0.f, 0.f, 0.f), _mm_setr_ps(0.f, idl.y(), 0.f, 0.f),
                        _mm_setr_ps(0.f, 0.f, idl.z(), 0.f)};
  const __m128 ibo = Times(ib[0], ib[1], ib[2], omegab);
  const __m128 f = _mm_mul_ps(Cross(omegab, ibo), Splat(step));

  __m128 skew0[3];
  SkewColumns(omegab, skew0);
  __m128 skew1[3];
  SkewColumns(ibo, skew1);
  // J = Ib + (skew0 * Ib - skew1) * step, by columns: column c of skew0 * Ib sums skew0's
  // columns times row k of Ib's column c.
  __m128 j[3];
  for (int c = 0; c < 3; ++c) {
    alignas(16) float ibc[4];
    _mm_store_ps(ibc, ib[c]);
    const __m128 product = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Splat(ibc[0]), skew0[0]), _mm_mul_ps(Splat(ibc[1]), skew0[1])),
                                      _mm_mul_ps(Splat(ibc[2]), skew0[2]));
    j[c] = _mm_add_ps(ib[c], _mm_mul_ps(_mm_sub_ps(product, skew1[c]), Splat(step)));
  }
  // solve33: the four dots it needs summed side by side.
  const __m128 c23 = Cross(j[1], j[2]);
  __m128 d0 = _mm_mul_ps(j[0], c23);
  __m128 d1 = _mm_mul_ps(f, c23);
  __m128 d2 = _mm_mul_ps(j[0], Cross(f, j[2]));
  __m128 d3 = _mm_mul_ps(j[0], Cross(j[1], f));
  _MM_TRANSPOSE4_PS(d0, d1, d2, d3);
  const __m128 dots = _mm_add_ps(_mm_add_ps(d0, d1), d2);  // det and the three numerators
  float det = _mm_cvtss_f32(dots);
  if (btFabs(det) > SIMD_EPSILON) det = 1.0f / det;
  const __m128 omegaDiv = _mm_mul_ps(Splat(det), Take<1, 2, 3, 3>(dots));

  const __m128 omega2 = QuatRotate(q, qInverse, _mm_sub_ps(omegab, omegaDiv));
  alignas(16) float gf[4];
  _mm_store_ps(gf, _mm_sub_ps(omega2, omega1));
  return btVector3(gf[0], gf[1], gf[2]);
#else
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
#endif
}

// btRigidBody::predictIntegratedTransform followed by proceedToTransform, for a body that is
// not kinematic: the pose its velocities reach in the step, with the inertia turned to it.
[[gnu::flatten]] inline void IntegrateMovingBody(btRigidBody& body, btScalar step) {
  btTransform predicted;
  btTransformUtil::integrateTransform(body.getWorldTransform(), body.getLinearVelocity(), body.getAngularVelocity(),
                                      step, predicted);
  // setCenterOfMassTransform writes the transforms in place, as here.
  body.getInterpolationWorldTransform() = predicted;
  body.setInterpolationLinearVelocity(body.getLinearVelocity());
  body.setInterpolationAngularVelocity(body.getAngularVelocity());
  body.getWorldTransform() = predicted;
  body.updateInertiaTensor();
}

}  // namespace tumble
