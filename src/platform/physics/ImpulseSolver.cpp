#include "platform/physics/ImpulseSolver.h"

#include <algorithm>
#include <type_traits>

#if defined(__SSE2__) && !defined(BT_USE_DOUBLE_PRECISION)
#include <emmintrin.h>
#define TUMBLE_SOLVER_SSE 1
#endif

namespace tumble {

namespace {

enum class Limits { Both, LowerOnly };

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

#else

template <Limits kLimits>
inline btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  btScalar deltaImpulse = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
  const btScalar deltaVel1Dotn =
      c.m_contactNormal1.dot(a.m_deltaLinearVelocity) + c.m_relpos1CrossNormal.dot(a.m_deltaAngularVelocity);
  const btScalar deltaVel2Dotn =
      c.m_contactNormal2.dot(b.m_deltaLinearVelocity) + c.m_relpos2CrossNormal.dot(b.m_deltaAngularVelocity);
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
  a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
  b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
  return deltaImpulse;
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

void ImpulseSolver::SetIslands(const Island* islands, int count) {
  islandCount_ = std::clamp(count, 0, kMaxIslands);
  std::copy(islands, islands + islandCount_, islands_);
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
  if (b != numBodies || m != numManifolds || c != numConstraints) islandCount_ = 0;  // not what was announced
  const btScalar r = btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds,
                                                                     constraints, numConstraints, info, debugDrawer,
                                                                     dispatcher);
  islandCount_ = 0;
  return r;
}

void ImpulseSolver::convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
  btSequentialImpulseConstraintSolver::convertJoints(constraints, numConstraints, info);
  ranges_ = std::max(islandCount_, 1);
  if (islandCount_ == 0) {
    jointEnds_[0] = m_tmpSolverNonContactConstraintPool.size();
    return;
  }
  for (int i = 0, c = 0, rows = 0; i < islandCount_; ++i) {
    for (int k = 0; k < islands_[i].constraints; ++k) rows += m_tmpConstraintSizesPool[c++].m_numConstraintRows;
    jointEnds_[i] = rows;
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
  const auto solve = [this, &leastSquaresResidual](btSolverConstraint& row, auto limits) {
    const btScalar delta = SolveRow<decltype(limits)::value>(m_tmpSolverBodyPool[row.m_solverBodyIdA],
                                                             m_tmpSolverBodyPool[row.m_solverBodyIdB], row);
    const btScalar residual = Residual(delta, row);
    leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
  };
  using Both = std::integral_constant<Limits, Limits::Both>;
  using LowerOnly = std::integral_constant<Limits, Limits::LowerOnly>;

  Interleave(ranges_, jointEnds_, [&](int j) {
    btSolverConstraint& row = m_tmpSolverNonContactConstraintPool[j];
    if (iteration < row.m_overrideNumSolverIterations) solve(row, Both{});
  });
  if (iteration >= info.m_numIterations) return leastSquaresResidual;

  for (int j = 0; j < numConstraints; ++j) {
    btTypedConstraint* c = constraints[j];
    // The engine's own constraint (see DriveConstraint) has nothing to solve here.
    if (c->getConstraintType() == MAX_CONSTRAINT_TYPE || !c->isEnabled()) continue;
    btSolverBody& a = m_tmpSolverBodyPool[getOrInitSolverBody(c->getRigidBodyA(), info.m_timeStep)];
    btSolverBody& b = m_tmpSolverBodyPool[getOrInitSolverBody(c->getRigidBodyB(), info.m_timeStep)];
    c->solveConstraintObsolete(a, b, info.m_timeStep);
  }

  Interleave(ranges_, contactEnds_, [&](int j) { solve(m_tmpSolverContactConstraintPool[j], LowerOnly{}); });
  Interleave(ranges_, frictionEnds_, [&](int j) {
    btSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool[j];
    const btScalar totalImpulse = m_tmpSolverContactConstraintPool[row.m_frictionIndex].m_appliedImpulse;
    if (!(totalImpulse > btScalar(0))) return;
    row.m_lowerLimit = -(row.m_friction * totalImpulse);
    row.m_upperLimit = row.m_friction * totalImpulse;
    solve(row, Both{});
  });
  return leastSquaresResidual;
}

}  // namespace tumble
