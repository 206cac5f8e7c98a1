// The solver's iterations: Bullet's gResolveSingleConstraintRowGeneric_scalar_reference, its
// lower-limit twin and gResolveSplitPenetrationImpulse_scalar_reference, each product and sum
// in the same order, for one lane at a time or, where the lanes' rows share their slots, for
// four lanes at once.

#include <algorithm>

#include "platform/physics/ImpulseSolver.h"

#if defined(__SSE2__) && !defined(BT_USE_DOUBLE_PRECISION)
#include <emmintrin.h>
#define TUMBLE_SOLVER_SSE 1
#endif

namespace tumble {

namespace {

// Bullet's residual: the change of the row's impulse over its diagonal, squared, kept if it
// is the largest so far (btMax).
inline void KeepResidual(float& residual, float deltaImpulse, double inverseJacDiag) {
  const float r = static_cast<float>(deltaImpulse * inverseJacDiag);
  const float squared = r * r;
  residual = residual > squared ? residual : squared;
}

// btVector3::dot of a lane's column: (x·x + y·y) + z·z.
inline float Dot(const float (&a)[3][4], const float (&b)[3][4], int i) {
  return a[0][i] * b[0][i] + a[1][i] * b[1][i] + a[2][i] * b[2][i];
}

#if TUMBLE_SOLVER_SSE

inline __m128 Select(__m128 mask, __m128 ifSet, __m128 otherwise) {
  return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, otherwise));
}

inline __m128 Dot(const float (&a)[3][4], const float (&b)[3][4]) {
  const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_load_ps(a[0]), _mm_load_ps(b[0])),
                               _mm_mul_ps(_mm_load_ps(a[1]), _mm_load_ps(b[1])));
  return _mm_add_ps(xy, _mm_mul_ps(_mm_load_ps(a[2]), _mm_load_ps(b[2])));
}

inline __m128 Dot(const float (&a)[3][4], const __m128 (&b)[3]) {
  const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_load_ps(a[0]), b[0]), _mm_mul_ps(_mm_load_ps(a[1]), b[1]));
  return _mm_add_ps(xy, _mm_mul_ps(_mm_load_ps(a[2]), b[2]));
}

// All bits set in the lanes whose bit is set in lanes.
inline __m128 LaneMask(unsigned lanes) {
  alignas(16) static constexpr int kMasks[16][4] = {
      {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},   {0, 0, -1, 0},   {-1, 0, -1, 0},
      {0, -1, -1, 0}, {-1, -1, -1, 0}, {0, 0, 0, -1},   {-1, 0, 0, -1},   {0, -1, 0, -1},  {-1, -1, 0, -1},
      {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};
  return _mm_load_ps(reinterpret_cast<const float*>(kMasks[lanes & 15u]));
}

// to += (component · impulse) · factor, factor left out where it is 1.
template <bool kFactors>
inline void AddLinear(float (&to)[3][4], const float (&component)[3][4], __m128 impulse, const float (&factor)[3][4]) {
  for (int k = 0; k < 3; ++k) {
    __m128 step = _mm_mul_ps(_mm_load_ps(component[k]), impulse);
    if constexpr (kFactors) step = _mm_mul_ps(step, _mm_load_ps(factor[k]));
    _mm_store_ps(to[k], _mm_add_ps(_mm_load_ps(to[k]), step));
  }
}

// to += component · (impulse · factor).
template <bool kFactors>
inline void AddAngular(float (&to)[3][4], const float (&component)[3][4], __m128 impulse, const float (&factor)[3][4]) {
  for (int k = 0; k < 3; ++k) {
    const __m128 scaled = kFactors ? _mm_mul_ps(impulse, _mm_load_ps(factor[k])) : impulse;
    _mm_store_ps(to[k], _mm_add_ps(_mm_load_ps(to[k]), _mm_mul_ps(_mm_load_ps(component[k]), scaled)));
  }
}

#endif

}  // namespace

bool ImpulseSolver::AnyActive() const { return ActiveLanes() != 0; }

unsigned ImpulseSolver::ActiveLanes() const {
  unsigned lanes = 0;
  for (int lane = 0; lane < laneCount_; ++lane) lanes |= lanes_[lane].active ? 1u << lane : 0u;
  return lanes;
}

// btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations. Only deep
// contacts have a penetration to remove; a lane without one would take a single pass that
// changes nothing, so it takes none.
void ImpulseSolver::SolvePenetrations() {
  if (!info_->m_splitImpulse) return;
  const int iterations = info_->m_numIterations;
  for (int lane = 0; lane < laneCount_; ++lane) {
    const Lane& l = lanes_[lane];
    bool any = false;
    for (int m = 0; m < l.island.manifoldCount && !any; ++m) {
      const int begin = contactBlockStart_[static_cast<size_t>(m)];
      for (int k = begin; k < begin + l.pointCounts[static_cast<size_t>(m)] && !any; ++k) {
        any = rhsPenetration_[static_cast<size_t>(k) * kLanes + static_cast<size_t>(lane)] != 0;
      }
    }
    if (!any) continue;
    for (int iteration = 0; iteration < iterations; ++iteration) {
      float residual = 0;
      for (int m = 0; m < l.island.manifoldCount; ++m) {
        const int begin = contactBlockStart_[static_cast<size_t>(m)];
        for (int k = begin; k < begin + l.pointCounts[static_cast<size_t>(m)]; ++k) {
          SolvePenetrationLane(contacts_[static_cast<size_t>(k)], contactLinear_[static_cast<size_t>(k)], k, lane,
                               residual);
        }
      }
      if (residual <= info_->m_leastSquaresResidualThreshold || iteration >= iterations - 1) break;
    }
  }
}

void ImpulseSolver::SolvePenetrationLane(Rows& r, const LinearRows& l, int block, int lane, float& residual) {
  const int i = lane;
  const size_t at = static_cast<size_t>(block) * kLanes + static_cast<size_t>(lane);
  float deltaImpulse = 0.f;
  if (rhsPenetration_[at] != 0) {
    Velocities& a = pushTurn_[static_cast<size_t>(r.bodyA[i])];
    Velocities& b = pushTurn_[static_cast<size_t>(r.bodyB[i])];
    float& applied = appliedPushImpulse_[at];
    deltaImpulse = rhsPenetration_[at] - applied * r.cfm[i];
    const float dv1 = Dot(l.contactNormal1, a.linear, i) + Dot(r.relpos1CrossNormal, a.angular, i);
    const float dv2 = Dot(l.contactNormal2, b.linear, i) + Dot(r.relpos2CrossNormal, b.angular, i);
    deltaImpulse -= dv1 * r.jacDiagABInv[i];
    deltaImpulse -= dv2 * r.jacDiagABInv[i];
    const float sum = applied + deltaImpulse;
    if (sum < r.lowerLimit[i]) {
      deltaImpulse = r.lowerLimit[i] - applied;
      applied = r.lowerLimit[i];
    } else {
      applied = sum;
    }
    for (int side = 0; side < 2; ++side) {
      const int slot = side == 0 ? r.bodyA[i] : r.bodyB[i];
      if (slot == 0) continue;
      Velocities& v = side == 0 ? a : b;
      const float(&push)[3][4] = side == 0 ? l.pushA : l.pushB;
      const float(&turn)[3][4] = side == 0 ? r.angularComponentA : r.angularComponentB;
      const Velocities& f = factors_[static_cast<size_t>(slot)];
      for (int k = 0; k < 3; ++k) {
        v.linear[k][i] += push[k][i] * deltaImpulse * f.linear[k][i];
        v.angular[k][i] += turn[k][i] * (deltaImpulse * f.angular[k][i]);
      }
    }
  }
  KeepResidual(residual, deltaImpulse, r.inverseJacDiag[i]);
}

// btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations and
// solveSingleIteration, each lane stopping where its island would stop.
void ImpulseSolver::Iterate() {
  const int iterations = info_->m_numIterations;
  for (int lane = 0; lane < laneCount_; ++lane) {
    Lane& l = lanes_[lane];
    l.maxIterations = std::max(l.maxIterations, iterations);
    l.active = l.maxIterations > 0;
  }
  for (int iteration = 0; AnyActive(); ++iteration) {
    for (float& r : residual_) r = 0;
    SolveJointRows(iteration);
    if (iteration < iterations) {
      SolveContactRows();
      SolveFrictionRows();
    }
    for (int lane = 0; lane < laneCount_; ++lane) {
      Lane& l = lanes_[lane];
      if (!l.active) continue;
      if (residual_[lane] <= info_->m_leastSquaresResidualThreshold || iteration >= l.maxIterations - 1) {
        l.active = false;
      }
    }
  }
}

// A block's lanes take a row while their island iterates and, past the fewest iterations a
// constraint of the block asks for, while their own constraint asks for more.
unsigned ImpulseSolver::JointLanes(size_t block, unsigned active, int iteration) const {
  const BlockInfo& info = jointInfo_[block];
  unsigned lanes = info.lanes & active;
  if (iteration >= info.fewestIterations) {
    for (int i = 0; i < kLanes; ++i) {
      if (iteration >= overrideIterations_[block * kLanes + static_cast<size_t>(i)]) lanes &= ~(1u << i);
    }
  }
  return lanes;
}

void ImpulseSolver::SolveJointRows(int iteration) {
  const unsigned active = ActiveLanes();
  for (const auto& [begin, end] : jointRuns_) {
#if TUMBLE_SOLVER_SSE
    if (end >= 0 && unitFactors_) {
      SolveJointRun(begin, end, active, iteration);
      continue;
    }
#endif
    for (int b = begin; b < std::max(begin + 1, end); ++b) {
      const size_t block = static_cast<size_t>(b);
      const BlockInfo& info = jointInfo_[block];
      const unsigned lanes = JointLanes(block, active, iteration);
      if (lanes == 0) continue;
      if (info.linear) {
        SolveBlock<true, Limits::Both>(joints_[block], &jointLinear_[block], info, lanes);
      } else {
        SolveBlock<false, Limits::Both>(joints_[block], nullptr, info, lanes);
      }
    }
  }
}

void ImpulseSolver::SolveContactRows() {
  const unsigned active = ActiveLanes();
  for (size_t b = 0; b < contacts_.size(); ++b) {
    const BlockInfo& info = contactInfo_[b];
    const unsigned lanes = info.lanes & active;
    if (lanes != 0) SolveBlock<true, Limits::LowerOnly>(contacts_[b], &contactLinear_[b], info, lanes);
  }
}

// A friction row is solved only while its contact pushes, within the friction cone of what
// the contact pushes.
void ImpulseSolver::SolveFrictionRows() {
  const unsigned active = ActiveLanes();
  for (size_t b = 0; b < frictions_.size(); ++b) {
    const BlockInfo& info = frictionInfo_[b];
    Rows& r = frictions_[b];
    unsigned lanes = info.lanes & active;
    for (int i = 0; i < kLanes; ++i) {
      if ((lanes >> i & 1u) == 0) continue;
      const float total = contacts_[b].appliedImpulse[i];
      if (total > 0.f) {
        const float friction = friction_[b * kLanes + static_cast<size_t>(i)];
        r.lowerLimit[i] = -(friction * total);
        r.upperLimit[i] = friction * total;
      } else {
        lanes &= ~(1u << i);
      }
    }
    if (lanes != 0) SolveBlock<true, Limits::Both>(r, &frictionLinear_[b], info, lanes);
  }
}

#if TUMBLE_SOLVER_SSE

namespace {

// A body's velocity changes in every lane of a block.
struct BodyVectors {
  __m128 linear[3];
  __m128 angular[3];
};

// Each lane's own column of its own slot.
template <class Velocities>
BodyVectors Gather(Velocities* const (&slots)[4]) {
  BodyVectors v;
  for (int k = 0; k < 3; ++k) {
    v.linear[k] = _mm_setr_ps(slots[0]->linear[k][0], slots[1]->linear[k][1], slots[2]->linear[k][2],
                              slots[3]->linear[k][3]);
    v.angular[k] = _mm_setr_ps(slots[0]->angular[k][0], slots[1]->angular[k][1], slots[2]->angular[k][2],
                               slots[3]->angular[k][3]);
  }
  return v;
}

// Bullet's row arithmetic up to the velocity change, on every lane: the new applied impulses
// and the largest residuals so far of the active lanes; returns the change of impulse, zero where not active.
// The bodies' velocities are a slot's (in memory) or gathered ones (BodyVectors).
template <bool kLinear, bool kUpper, class Rows, class LinearRows, class Body>
[[gnu::always_inline]] inline __m128 SolveImpulse(Rows& r, const LinearRows* l, __m128 active, const Body& a,
                                                  const Body& b, __m128& residuals) {
  const __m128 applied = _mm_load_ps(r.appliedImpulse);
  __m128 deltaImpulse = _mm_sub_ps(_mm_load_ps(r.rhs), _mm_mul_ps(applied, _mm_load_ps(r.cfm)));
  __m128 dv1 = Dot(r.relpos1CrossNormal, a.angular);
  __m128 dv2 = Dot(r.relpos2CrossNormal, b.angular);
  if constexpr (kLinear) {
    dv1 = _mm_add_ps(Dot(l->contactNormal1, a.linear), dv1);
    dv2 = _mm_add_ps(Dot(l->contactNormal2, b.linear), dv2);
  }
  const __m128 jac = _mm_load_ps(r.jacDiagABInv);
  deltaImpulse = _mm_sub_ps(deltaImpulse, _mm_mul_ps(dv1, jac));
  deltaImpulse = _mm_sub_ps(deltaImpulse, _mm_mul_ps(dv2, jac));
  const __m128 sum = _mm_add_ps(applied, deltaImpulse);
  const __m128 lower = _mm_load_ps(r.lowerLimit);
  const __m128 below = _mm_cmplt_ps(sum, lower);
  __m128 solved = Select(below, _mm_sub_ps(lower, applied), deltaImpulse);
  __m128 next = Select(below, lower, sum);
  if constexpr (kUpper) {
    const __m128 upper = _mm_load_ps(r.upperLimit);
    const __m128 above = _mm_andnot_ps(below, _mm_cmpgt_ps(sum, upper));
    solved = Select(above, _mm_sub_ps(upper, applied), solved);
    next = Select(above, upper, next);
  }
  deltaImpulse = _mm_and_ps(active, solved);
  _mm_store_ps(r.appliedImpulse, Select(active, next, applied));
  const __m128d low = _mm_mul_pd(_mm_cvtps_pd(deltaImpulse), _mm_load_pd(&r.inverseJacDiag[0]));
  const __m128d high =
      _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(deltaImpulse, deltaImpulse)), _mm_load_pd(&r.inverseJacDiag[2]));
  const __m128 residual = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
  const __m128 squared = _mm_mul_ps(residual, residual);
  const __m128 kept = Select(_mm_cmpgt_ps(residuals, squared), residuals, squared);
  residuals = Select(active, kept, residuals);
  return deltaImpulse;
}

}  // namespace

#endif

template <bool kLinear, ImpulseSolver::Limits kLimits>
void ImpulseSolver::SolveBlock(Rows& r, const LinearRows* l, const BlockInfo& info, unsigned lanes) {
#if TUMBLE_SOLVER_SSE
  constexpr bool kUpper = kLimits == Limits::Both;
  if (info.uniform) {
    Velocities& a = velocities_[static_cast<size_t>(r.bodyA[0])];
    Velocities& b = velocities_[static_cast<size_t>(r.bodyB[0])];
    __m128 residuals = _mm_load_ps(residual_);
    const __m128 deltaImpulse = SolveImpulse<kLinear, kUpper>(r, l, LaneMask(lanes), a, b, residuals);
    _mm_store_ps(residual_, residuals);
    const bool factors = !unitFactors_;
    if (r.bodyA[0] != 0) {
      const Velocities& f = factors_[static_cast<size_t>(r.bodyA[0])];
      if (factors) {
        if constexpr (kLinear) AddLinear<true>(a.linear, l->pushA, deltaImpulse, f.linear);
        AddAngular<true>(a.angular, r.angularComponentA, deltaImpulse, f.angular);
      } else {
        if constexpr (kLinear) AddLinear<false>(a.linear, l->pushA, deltaImpulse, f.linear);
        AddAngular<false>(a.angular, r.angularComponentA, deltaImpulse, f.angular);
      }
    }
    if (r.bodyB[0] != 0) {
      const Velocities& f = factors_[static_cast<size_t>(r.bodyB[0])];
      if (factors) {
        if constexpr (kLinear) AddLinear<true>(b.linear, l->pushB, deltaImpulse, f.linear);
        AddAngular<true>(b.angular, r.angularComponentB, deltaImpulse, f.angular);
      } else {
        if constexpr (kLinear) AddLinear<false>(b.linear, l->pushB, deltaImpulse, f.linear);
        AddAngular<false>(b.angular, r.angularComponentB, deltaImpulse, f.angular);
      }
    }
    return;
  }
  // Gathering and scattering cost about what three lanes' rows solved one by one cost. Three
  // lanes or more: one still set with the lowest two cleared (std::popcount is a libgcc call
  // without -mpopcnt).
  const unsigned lowestCleared = lanes & (lanes - 1);
  if (info.separateBodies && unitFactors_ && (lowestCleared & (lowestCleared - 1)) != 0) {
    SolveGatheredBlock<kLinear, kUpper>(r, l, lanes);
    return;
  }
#else
  (void)info;
#endif
  for (int i = 0; i < kLanes; ++i) {
    if (lanes >> i & 1u) SolveLaneRow<kLinear, kLimits>(r, l, i);
  }
}

#if TUMBLE_SOLVER_SSE
namespace {

// Lane kLane of each of v into the lane's column of to.
template <int kLane>
inline void ScatterLane(const __m128 (&v)[3], float (&to)[3][4]) {
  for (int k = 0; k < 3; ++k) _mm_store_ss(&to[k][kLane], _mm_shuffle_ps(v[k], v[k], _MM_SHUFFLE(kLane, kLane, kLane, kLane)));
}

template <class Velocities>
inline void Scatter(const BodyVectors& v, Velocities* const (&to)[4]) {
  ScatterLane<0>(v.linear, to[0]->linear);
  ScatterLane<1>(v.linear, to[1]->linear);
  ScatterLane<2>(v.linear, to[2]->linear);
  ScatterLane<3>(v.linear, to[3]->linear);
  ScatterLane<0>(v.angular, to[0]->angular);
  ScatterLane<1>(v.angular, to[1]->angular);
  ScatterLane<2>(v.angular, to[2]->angular);
  ScatterLane<3>(v.angular, to[3]->angular);
}

}  // namespace

// Lanes whose rows act on different slots: each lane's velocities are gathered from its own
// slots into registers, solved four at once, and written back to the slots of the active lanes.
// What a lane must not write (slot 0, the fixed body, or a lane not taking this row) goes to a
// slot that nothing reads. A lane's two slots differ, so writing A's then B's loses nothing.
template <bool kLinear, bool kUpper>
void ImpulseSolver::SolveGatheredBlock(Rows& r, const LinearRows* l, unsigned lanes) {
  Velocities* a[kLanes];
  Velocities* b[kLanes];
  Velocities* toA[kLanes];
  Velocities* toB[kLanes];
  for (int i = 0; i < kLanes; ++i) {
    a[i] = &velocities_[static_cast<size_t>(r.bodyA[i])];
    b[i] = &velocities_[static_cast<size_t>(r.bodyB[i])];
    const bool takes = (lanes >> i & 1u) != 0;
    toA[i] = takes && r.bodyA[i] != 0 ? a[i] : &discarded_;
    toB[i] = takes && r.bodyB[i] != 0 ? b[i] : &discarded_;
  }
  BodyVectors va = Gather(a);
  BodyVectors vb = Gather(b);
  __m128 residuals = _mm_load_ps(residual_);
  const __m128 deltaImpulse = SolveImpulse<kLinear, kUpper>(r, l, LaneMask(lanes), va, vb, residuals);
  _mm_store_ps(residual_, residuals);
  for (int k = 0; k < 3; ++k) {
    if constexpr (kLinear) {
      va.linear[k] = _mm_add_ps(va.linear[k], _mm_mul_ps(_mm_load_ps(l->pushA[k]), deltaImpulse));
      vb.linear[k] = _mm_add_ps(vb.linear[k], _mm_mul_ps(_mm_load_ps(l->pushB[k]), deltaImpulse));
    }
    va.angular[k] = _mm_add_ps(va.angular[k], _mm_mul_ps(_mm_load_ps(r.angularComponentA[k]), deltaImpulse));
    vb.angular[k] = _mm_add_ps(vb.angular[k], _mm_mul_ps(_mm_load_ps(r.angularComponentB[k]), deltaImpulse));
  }
  Scatter(va, toA);
  Scatter(vb, toB);
}

namespace {

// A slot's velocity changes, four lanes of each axis.
template <class Velocities>
BodyVectors Load(const Velocities& v) {
  BodyVectors r;
  for (int k = 0; k < 3; ++k) {
    r.linear[k] = _mm_load_ps(v.linear[k]);
    r.angular[k] = _mm_load_ps(v.angular[k]);
  }
  return r;
}

template <class Velocities>
void Store(const BodyVectors& v, Velocities& to) {
  for (int k = 0; k < 3; ++k) {
    _mm_store_ps(to.linear[k], v.linear[k]);
    _mm_store_ps(to.angular[k], v.angular[k]);
  }
}

// to += component · impulse, as AddLinear and AddAngular without factors.
inline void Add(__m128 (&to)[3], const float (&component)[3][4], __m128 impulse) {
  for (int k = 0; k < 3; ++k) to[k] = _mm_add_ps(to[k], _mm_mul_ps(_mm_load_ps(component[k]), impulse));
}

}  // namespace

// Blocks whose every lane acts on the same two slots, with unit factors: SolveBlock's uniform
// rows, the two slots' velocities and the residuals kept in registers from the first row to
// the last instead of read and written by every row.
void ImpulseSolver::SolveJointRun(int begin, int end, unsigned active, int iteration) {
  const Rows& first = joints_[static_cast<size_t>(begin)];
  const int slotA = first.bodyA[0];
  const int slotB = first.bodyB[0];
  Velocities& a = velocities_[static_cast<size_t>(slotA)];
  Velocities& b = velocities_[static_cast<size_t>(slotB)];
  BodyVectors va = Load(a);
  BodyVectors vb = Load(b);
  __m128 residuals = _mm_load_ps(residual_);
  for (int k = begin; k < end; ++k) {
    const size_t block = static_cast<size_t>(k);
    const unsigned lanes = JointLanes(block, active, iteration);
    if (lanes == 0) continue;
    Rows& r = joints_[block];
    if (jointInfo_[block].linear) {
      const LinearRows* l = &jointLinear_[block];
      const __m128 deltaImpulse = SolveImpulse<true, true>(r, l, LaneMask(lanes), va, vb, residuals);
      if (slotA != 0) {
        Add(va.linear, l->pushA, deltaImpulse);
        Add(va.angular, r.angularComponentA, deltaImpulse);
      }
      if (slotB != 0) {
        Add(vb.linear, l->pushB, deltaImpulse);
        Add(vb.angular, r.angularComponentB, deltaImpulse);
      }
    } else {
      const __m128 deltaImpulse =
          SolveImpulse<false, true>(r, static_cast<const LinearRows*>(nullptr), LaneMask(lanes), va, vb, residuals);
      if (slotA != 0) Add(va.angular, r.angularComponentA, deltaImpulse);
      if (slotB != 0) Add(vb.angular, r.angularComponentB, deltaImpulse);
    }
  }
  _mm_store_ps(residual_, residuals);
  if (slotA != 0) Store(va, a);
  if (slotB != 0) Store(vb, b);
}
#else
void ImpulseSolver::SolveJointRun(int, int, unsigned, int) {}
#endif

template <bool kLinear, ImpulseSolver::Limits kLimits>
void ImpulseSolver::SolveLaneRow(Rows& r, const LinearRows* l, int i) {
  Velocities& a = velocities_[static_cast<size_t>(r.bodyA[i])];
  Velocities& b = velocities_[static_cast<size_t>(r.bodyB[i])];
  const float applied = r.appliedImpulse[i];
  float deltaImpulse = r.rhs[i] - applied * r.cfm[i];
  float dv1 = Dot(r.relpos1CrossNormal, a.angular, i);
  float dv2 = Dot(r.relpos2CrossNormal, b.angular, i);
  if constexpr (kLinear) {
    dv1 = Dot(l->contactNormal1, a.linear, i) + dv1;
    dv2 = Dot(l->contactNormal2, b.linear, i) + dv2;
  }
  deltaImpulse -= dv1 * r.jacDiagABInv[i];
  deltaImpulse -= dv2 * r.jacDiagABInv[i];
  const float sum = applied + deltaImpulse;
  if (sum < r.lowerLimit[i]) {
    deltaImpulse = r.lowerLimit[i] - applied;
    r.appliedImpulse[i] = r.lowerLimit[i];
  } else if (kLimits == Limits::Both && sum > r.upperLimit[i]) {
    deltaImpulse = r.upperLimit[i] - applied;
    r.appliedImpulse[i] = r.upperLimit[i];
  } else {
    r.appliedImpulse[i] = sum;
  }
  for (int side = 0; side < 2; ++side) {
    const int slot = side == 0 ? r.bodyA[i] : r.bodyB[i];
    if (slot == 0) continue;
    Velocities& v = side == 0 ? a : b;
    const float(&turn)[3][4] = side == 0 ? r.angularComponentA : r.angularComponentB;
    const Velocities& f = factors_[static_cast<size_t>(slot)];
    for (int k = 0; k < 3; ++k) {
      if constexpr (kLinear) {
        const float(&push)[3][4] = side == 0 ? l->pushA : l->pushB;
        v.linear[k][i] += unitFactors_ ? push[k][i] * deltaImpulse : push[k][i] * deltaImpulse * f.linear[k][i];
      }
      v.angular[k][i] += unitFactors_ ? turn[k][i] * deltaImpulse : turn[k][i] * (deltaImpulse * f.angular[k][i]);
    }
  }
  KeepResidual(residual_[i], deltaImpulse, r.inverseJacDiag[i]);
}

}  // namespace tumble
