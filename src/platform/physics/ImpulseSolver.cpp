#include "platform/physics/ImpulseSolver.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) && !defined(BT_USE_DOUBLE_PRECISION)
#include <emmintrin.h>
#define TUMBLE_SOLVER_SSE 1
#endif

namespace tumble {

namespace {

enum class Limits { Both, LowerOnly };
// Which row solver a row takes in the iteration.
enum class RowKind { Generic, LowerLimit, Angular };

// The row's new impulse from the velocity it sees on A and B, clamped to its limits as Bullet's
// scalar rows clamp it; returns the change, to be applied to both bodies.
template <Limits kLimits>
inline btScalar UpdateImpulse(const btSolverConstraint& c, btScalar deltaVel1Dotn, btScalar deltaVel2Dotn) {
  btScalar deltaImpulse = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
  deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
  deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
  const btScalar sum = btScalar(c.m_appliedImpulse) + deltaImpulse;
  if (sum < c.m_lowerLimit) {
    deltaImpulse = c.m_lowerLimit - c.m_appliedImpulse;
    c.m_appliedImpulse = c.m_lowerLimit;
  } else if (kLimits == Limits::Both && sum > c.m_upperLimit) {
    deltaImpulse = c.m_upperLimit - c.m_appliedImpulse;
    c.m_appliedImpulse = c.m_upperLimit;
  } else {
    c.m_appliedImpulse = sum;
  }
  return deltaImpulse;
}

#if TUMBLE_SOLVER_SSE

__m128 Load(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }

// x, y, z of the step, nothing into w, which Bullet's scalar code leaves alone.
void AddXyz(btVector3& to, __m128 step) {
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  _mm_storeu_ps(to.m_floats, _mm_add_ps(Load(to), _mm_and_ps(step, xyz)));
}

// Bullet's scalar row (gResolveSingleConstraintRowGeneric_scalar_reference and its lower-limit
// twin, via btSolverBody::internalApplyImpulse), each product and sum in the same order.
template <Limits kLimits>
inline btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  // Four dot products at once; (x + y) + z in each lane, as btVector3::dot adds them.
  __m128 p0 = _mm_mul_ps(Load(c.m_contactNormal1), Load(a.m_deltaLinearVelocity));
  __m128 p1 = _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity));
  __m128 p2 = _mm_mul_ps(Load(c.m_contactNormal2), Load(b.m_deltaLinearVelocity));
  __m128 p3 = _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity));
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  const __m128 dots = _mm_add_ps(_mm_add_ps(p0, p1), p2);
  // Lane 0: linear + angular part on A; lane 2: the same on B.
  const __m128 pairs = _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));
  const btScalar deltaVel1Dotn = _mm_cvtss_f32(pairs);
  const btScalar deltaVel2Dotn = _mm_cvtss_f32(_mm_movehl_ps(pairs, pairs));

  const btScalar deltaImpulse = UpdateImpulse<kLimits>(c, deltaVel1Dotn, deltaVel2Dotn);

  const __m128 impulse = _mm_set1_ps(deltaImpulse);
  if (a.m_originalBody != nullptr) {
    const __m128 linear = _mm_mul_ps(Load(c.m_contactNormal1), Load(a.m_invMass));
    AddXyz(a.m_deltaLinearVelocity, _mm_mul_ps(_mm_mul_ps(linear, impulse), Load(a.m_linearFactor)));
    AddXyz(a.m_deltaAngularVelocity,
           _mm_mul_ps(Load(c.m_angularComponentA), _mm_mul_ps(impulse, Load(a.m_angularFactor))));
  }
  if (b.m_originalBody != nullptr) {
    const __m128 linear = _mm_mul_ps(Load(c.m_contactNormal2), Load(b.m_invMass));
    AddXyz(b.m_deltaLinearVelocity, _mm_mul_ps(_mm_mul_ps(linear, impulse), Load(b.m_linearFactor)));
    AddXyz(b.m_deltaAngularVelocity,
           _mm_mul_ps(Load(c.m_angularComponentB), _mm_mul_ps(impulse, Load(b.m_angularFactor))));
  }
  return deltaImpulse;
}

// The same for a row without linear parts (a drive or an angular lock): the linear terms Bullet
// adds are zeros, so leaving them out gives the same numbers.
inline btScalar SolveAngularRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  const __m128 p1 = _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity));
  const __m128 p3 = _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity));
  const __m128 xy = _mm_unpacklo_ps(p1, p3);  // x1 x3 y1 y3
  const __m128 zw = _mm_unpackhi_ps(p1, p3);  // z1 z3 w1 w3
  const __m128 dots = _mm_add_ps(_mm_add_ps(xy, _mm_movehl_ps(xy, xy)), zw);
  const btScalar deltaVel1Dotn = _mm_cvtss_f32(dots);
  const btScalar deltaVel2Dotn = _mm_cvtss_f32(_mm_shuffle_ps(dots, dots, _MM_SHUFFLE(1, 1, 1, 1)));

  const btScalar deltaImpulse = UpdateImpulse<Limits::Both>(c, deltaVel1Dotn, deltaVel2Dotn);

  const __m128 impulse = _mm_set1_ps(deltaImpulse);
  if (a.m_originalBody != nullptr) {
    AddXyz(a.m_deltaAngularVelocity,
           _mm_mul_ps(Load(c.m_angularComponentA), _mm_mul_ps(impulse, Load(a.m_angularFactor))));
  }
  if (b.m_originalBody != nullptr) {
    AddXyz(b.m_deltaAngularVelocity,
           _mm_mul_ps(Load(c.m_angularComponentB), _mm_mul_ps(impulse, Load(b.m_angularFactor))));
  }
  return deltaImpulse;
}

#else

template <Limits kLimits>
inline btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  const btScalar deltaVel1Dotn =
      c.m_contactNormal1.dot(a.m_deltaLinearVelocity) + c.m_relpos1CrossNormal.dot(a.m_deltaAngularVelocity);
  const btScalar deltaVel2Dotn =
      c.m_contactNormal2.dot(b.m_deltaLinearVelocity) + c.m_relpos2CrossNormal.dot(b.m_deltaAngularVelocity);
  const btScalar deltaImpulse = UpdateImpulse<kLimits>(c, deltaVel1Dotn, deltaVel2Dotn);
  a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
  b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
  return deltaImpulse;
}

inline btScalar SolveAngularRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return SolveRow<Limits::Both>(a, b, c);
}

#endif

// What Bullet's row solvers return and the residual test squares: the change in the row's
// velocity error. It is zero exactly when the impulse did not change.
btScalar Residual(btScalar deltaImpulse, const btSolverConstraint& c) { return deltaImpulse / c.m_jacDiagABInv; }

// Round robin over the islands' row ranges [ends[i - 1], ends[i]): one row of each in turn.
template <typename Solve>
void Interleave(int count, const int* ends, Solve solve) {
  int next[ImpulseSolver::kMaxIslands];
  for (int i = 0, begin = 0; i < count; begin = ends[i++]) next[i] = begin;
  for (bool more = true; more;) {
    more = false;
    for (int i = 0; i < count; ++i) {
      if (next[i] == ends[i]) continue;
      solve(next[i]++);
      more = true;
    }
  }
}

}  // namespace

void ImpulseSolver::SetIslands(const Island* islands, int count, const ConstraintKind* kinds) {
  islandCount_ = std::clamp(count, 0, kMaxIslands);
  std::copy(islands, islands + islandCount_, islands_);
  kinds_ = kinds;
}

btScalar ImpulseSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                   int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw* debugDrawer, btDispatcher* dispatcher) {
  int b = 0, m = 0, c = 0;
  for (int i = 0; i < islandCount_; ++i) {
    b += islands_[i].bodies;
    m += islands_[i].manifolds;
    c += islands_[i].constraints;
  }
  // Islands side by side need exactly the arrays announced. Anything else is solved as one
  // island of Bullet constraints, which is right but slow: a fault in the world's bookkeeping.
  const bool asAnnounced = b == numBodies && m == numManifolds && c == numConstraints;
  assert(islandCount_ == 0 || asAnnounced);
  if (islandCount_ > 0 && !asAnnounced) {
    islandCount_ = 0;
    kinds_ = nullptr;
  }
  const btScalar r = btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds,
                                                                     constraints, numConstraints, info, debugDrawer,
                                                                     dispatcher);
  islandCount_ = 0;
  kinds_ = nullptr;
  return r;
}

// Bullet's convertJoints, with the engine's own constraint converted by ConvertDriveJoint.
void ImpulseSolver::convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
  for (int i = 0; i < numConstraints; ++i) {
    constraints[i]->buildJacobian();
    constraints[i]->internalSetAppliedImpulse(0);
  }
  int totalRows = 0;
  m_tmpConstraintSizesPool.resizeNoInitialize(numConstraints);
  for (int i = 0; i < numConstraints; ++i) {
    btTypedConstraint::btConstraintInfo1& info1 = m_tmpConstraintSizesPool[i];
    if (btJointFeedback* fb = constraints[i]->getJointFeedback()) {
      fb->m_appliedForceBodyA.setZero();
      fb->m_appliedTorqueBodyA.setZero();
      fb->m_appliedForceBodyB.setZero();
      fb->m_appliedTorqueBodyB.setZero();
    }
    if (constraints[i]->isEnabled()) {
      constraints[i]->getInfo1(&info1);
    } else {
      info1.m_numConstraintRows = 0;
      info1.nub = 0;
    }
    totalRows += info1.m_numConstraintRows;
  }
  m_tmpSolverNonContactConstraintPool.resizeNoInitialize(totalRows);

  for (int i = 0, row = 0; i < numConstraints; row += m_tmpConstraintSizesPool[i++].m_numConstraintRows) {
    const btTypedConstraint::btConstraintInfo1& info1 = m_tmpConstraintSizesPool[i];
    if (info1.m_numConstraintRows == 0) continue;
    btTypedConstraint* c = constraints[i];
    const int a = getOrInitSolverBody(c->getRigidBodyA(), info.m_timeStep);
    const int b = getOrInitSolverBody(c->getRigidBodyB(), info.m_timeStep);
    btSolverConstraint* rows = &m_tmpSolverNonContactConstraintPool[row];
    if (IsDrive(i)) {
      ConvertDriveJoint(rows, *c, info1.m_numConstraintRows, a, b, info);
    } else {
      convertJoint(rows, c, info1, a, b, info);
    }
  }
  jointRows_.resizeNoInitialize(totalRows);
  for (int i = 0; i < totalRows; ++i) {
    const btSolverConstraint& r = m_tmpSolverNonContactConstraintPool[i];
    jointRows_[i] = r.m_contactNormal1.isZero() && r.m_contactNormal2.isZero() ? JointRow::Angular : JointRow::Generic;
  }

  ranges_ = std::max(islandCount_, 1);
  if (islandCount_ == 0) {
    jointEnds_[0] = totalRows;
    return;
  }
  for (int i = 0, c = 0, rows = 0; i < islandCount_; ++i) {
    for (int k = 0; k < islands_[i].constraints; ++k) rows += m_tmpConstraintSizesPool[c++].m_numConstraintRows;
    jointEnds_[i] = rows;
  }
}

// btSequentialImpulseConstraintSolver::convertJoint, each value computed as it computes it, with
// what is the same for every row of the joint computed once: the velocities with the external
// impulses, and each body's inverse inertia times the row's axis (Bullet multiplies it twice).
void ImpulseSolver::ConvertDriveJoint(btSolverConstraint* rows, btTypedConstraint& constraint, int count, int idA,
                                      int idB, const btContactSolverInfo& info) {
  const btRigidBody& rbA = constraint.getRigidBodyA();
  const btRigidBody& rbB = constraint.getRigidBodyB();
  const btSolverBody& bodyA = m_tmpSolverBodyPool[idA];
  const btSolverBody& bodyB = m_tmpSolverBodyPool[idB];
  const int iterations = constraint.getOverrideNumSolverIterations() > 0 ? constraint.getOverrideNumSolverIterations()
                                                                         : info.m_numIterations;
  m_maxOverrideNumSolverIterations = std::max(m_maxOverrideNumSolverIterations, iterations);
  for (int j = 0; j < count; ++j) {
    btSolverConstraint& r = rows[j];
    std::memset(static_cast<void*>(&r), 0, sizeof(btSolverConstraint));
    r.m_lowerLimit = -SIMD_INFINITY;
    r.m_upperLimit = SIMD_INFINITY;
    r.m_solverBodyIdA = idA;
    r.m_solverBodyIdB = idB;
    r.m_overrideNumSolverIterations = iterations;
  }

  btTypedConstraint::btConstraintInfo2 info2;
  info2.fps = 1.f / info.m_timeStep;
  info2.erp = info.m_erp;
  info2.m_J1linearAxis = rows->m_contactNormal1;
  info2.m_J1angularAxis = rows->m_relpos1CrossNormal;
  info2.m_J2linearAxis = rows->m_contactNormal2;
  info2.m_J2angularAxis = rows->m_relpos2CrossNormal;
  info2.rowskip = sizeof(btSolverConstraint) / sizeof(btScalar);
  info2.m_constraintError = &rows->m_rhs;
  rows->m_cfm = info.m_globalCfm;
  info2.m_damping = info.m_damping;
  info2.cfm = &rows->m_cfm;
  info2.m_lowerLimit = &rows->m_lowerLimit;
  info2.m_upperLimit = &rows->m_upperLimit;
  info2.m_numIterations = info.m_numIterations;
  constraint.getInfo2(&info2);

  const btScalar breaking = constraint.getBreakingImpulseThreshold();
  const btMatrix3x3& inertiaA = rbA.getInvInertiaTensorWorld();
  const btMatrix3x3& inertiaB = rbB.getInvInertiaTensorWorld();
  const btVector3 zero(0, 0, 0);
  const btVector3 linearA = rbA.getLinearVelocity() + (bodyA.m_originalBody ? bodyA.m_externalForceImpulse : zero);
  const btVector3 angularA = rbA.getAngularVelocity() + (bodyA.m_originalBody ? bodyA.m_externalTorqueImpulse : zero);
  const btVector3 linearB = rbB.getLinearVelocity() + (bodyB.m_originalBody ? bodyB.m_externalForceImpulse : zero);
  const btVector3 angularB = rbB.getAngularVelocity() + (bodyB.m_originalBody ? bodyB.m_externalTorqueImpulse : zero);
  for (int j = 0; j < count; ++j) {
    btSolverConstraint& r = rows[j];
    if (r.m_upperLimit >= breaking) r.m_upperLimit = breaking;
    if (r.m_lowerLimit <= -breaking) r.m_lowerLimit = -breaking;
    r.m_originalContactPoint = &constraint;

    const btVector3 turnA = inertiaA * r.m_relpos1CrossNormal;
    const btVector3 turnB = inertiaB * r.m_relpos2CrossNormal;
    r.m_angularComponentA = turnA * rbA.getAngularFactor();
    r.m_angularComponentB = turnB * rbB.getAngularFactor();
    btScalar sum = (r.m_contactNormal1 * rbA.getInvMass()).dot(r.m_contactNormal1);
    sum += turnA.dot(r.m_relpos1CrossNormal);
    sum += (r.m_contactNormal2 * rbB.getInvMass()).dot(r.m_contactNormal2);
    sum += turnB.dot(r.m_relpos2CrossNormal);
    r.m_jacDiagABInv = btFabs(sum) > SIMD_EPSILON ? 1.f / sum : 0.f;

    const btScalar vel1Dotn = r.m_contactNormal1.dot(linearA) + r.m_relpos1CrossNormal.dot(angularA);
    const btScalar vel2Dotn = r.m_contactNormal2.dot(linearB) + r.m_relpos2CrossNormal.dot(angularB);
    const btScalar velocityError = btScalar(0) - (vel1Dotn + vel2Dotn) * info2.m_damping;
    r.m_rhs = r.m_rhs * r.m_jacDiagABInv + velocityError * r.m_jacDiagABInv;
    r.m_appliedImpulse = 0;
  }
}

void ImpulseSolver::convertContacts(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& info) {
  if (islandCount_ == 0) {
    btSequentialImpulseConstraintSolver::convertContacts(manifolds, numManifolds, info);
    contactEnds_[0] = m_tmpSolverContactConstraintPool.size();
    frictionEnds_[0] = m_tmpSolverContactFrictionConstraintPool.size();
    return;
  }
  for (int i = 0, m = 0; i < islandCount_; ++i) {
    for (int k = 0; k < islands_[i].manifolds; ++k) convertContact(manifolds[m++], info);
    contactEnds_[i] = m_tmpSolverContactConstraintPool.size();
    frictionEnds_[i] = m_tmpSolverContactFrictionConstraintPool.size();
  }
}

// Bullet's iteration for the default mode; its order arrays are the identity there.
btScalar ImpulseSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  if ((info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)) != 0 ||
      m_tmpSolverContactRollingFrictionConstraintPool.size() > 0) {
    return btSequentialImpulseConstraintSolver::solveSingleIteration(
        iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
  }
  btScalar leastSquaresResidual = 0;
  const auto solve = [this, &leastSquaresResidual](btSolverConstraint& row, auto kind) {
    btSolverBody& a = m_tmpSolverBodyPool[row.m_solverBodyIdA];
    btSolverBody& b = m_tmpSolverBodyPool[row.m_solverBodyIdB];
    btScalar delta;
    if constexpr (decltype(kind)::value == RowKind::Angular) {
      delta = SolveAngularRow(a, b, row);
    } else if constexpr (decltype(kind)::value == RowKind::LowerLimit) {
      delta = SolveRow<Limits::LowerOnly>(a, b, row);
    } else {
      delta = SolveRow<Limits::Both>(a, b, row);
    }
    const btScalar residual = Residual(delta, row);
    leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
  };
  using Generic = std::integral_constant<RowKind, RowKind::Generic>;
  using LowerLimit = std::integral_constant<RowKind, RowKind::LowerLimit>;
  using Angular = std::integral_constant<RowKind, RowKind::Angular>;

  const JointRow* jointRows = jointRows_.size() > 0 ? &jointRows_[0] : nullptr;
  Interleave(ranges_, jointEnds_, [&](int j) {
    btSolverConstraint& row = m_tmpSolverNonContactConstraintPool[j];
    if (iteration >= row.m_overrideNumSolverIterations) return;
    if (jointRows[j] == JointRow::Angular) {
      solve(row, Angular{});
    } else {
      solve(row, Generic{});
    }
  });
  if (iteration >= info.m_numIterations) return leastSquaresResidual;

  for (int j = 0; j < numConstraints; ++j) {
    btTypedConstraint* c = constraints[j];
    // The engine's own constraint (see DriveConstraint) has nothing to solve here.
    if (IsDrive(j) || !c->isEnabled()) continue;
    btSolverBody& a = m_tmpSolverBodyPool[getOrInitSolverBody(c->getRigidBodyA(), info.m_timeStep)];
    btSolverBody& b = m_tmpSolverBodyPool[getOrInitSolverBody(c->getRigidBodyB(), info.m_timeStep)];
    c->solveConstraintObsolete(a, b, info.m_timeStep);
  }

  Interleave(ranges_, contactEnds_, [&](int j) { solve(m_tmpSolverContactConstraintPool[j], LowerLimit{}); });
  Interleave(ranges_, frictionEnds_, [&](int j) {
    btSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool[j];
    const btScalar totalImpulse = m_tmpSolverContactConstraintPool[row.m_frictionIndex].m_appliedImpulse;
    if (!(totalImpulse > btScalar(0))) return;
    row.m_lowerLimit = -(row.m_friction * totalImpulse);
    row.m_upperLimit = row.m_friction * totalImpulse;
    solve(row, Generic{});
  });
  return leastSquaresResidual;
}

}  // namespace tumble
