/*
 * Gives Bullet's solver the rows of one joint: locks of the linear axes, then angular locks and
 * limits, then spring drives. The setters clean their input and call CountRows, which caches the
 * row count and a layout key; getInfo1 reports the count and getInfo2 writes the rows from the
 * current poses. WriteLaneRows writes the linear and drive rows of four constraints at once, one
 * per lane, with the same arithmetic, so a change to a scalar writer needs its twin changed too.
 */
#include "platform/physics/DriveConstraint.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "platform/physics/HalfPlaneAtan2.h"

namespace tumble {

namespace {

// Bullet's solver updates a row as λ ← rhs − cfm·λ without dividing by (1 + cfm), so a soft row
// converges like cfm^iterations and diverges from cfm = 1 on. Below this bound ten iterations
// solve it; above it the spring is weak enough (h·A·(h·k + c) <= 2) for an explicit impulse.
constexpr btScalar kMaxImplicitCfm = btScalar(0.5);

// The length is tested squared, so huge components that overflow to infinity fall back to identity
// just as NaN and near-zero ones do. A target (0, 0, 0, 2) has n2 = 4 and comes out as (0, 0, 0,
// 1).
btQuaternion SanitisedTarget(const btQuaternion& q) {
  const btScalar n2 = q.length2();
  if (!std::isfinite(n2) || n2 < SIMD_EPSILON) return btQuaternion::getIdentity();
  return q / btSqrt(n2);
}

// Negative or NaN gains mean off; +infinity becomes a finite, practically rigid spring.
btScalar SanitisedGain(btScalar v) { return v > 0 ? std::min(v, btScalar(BT_LARGE_FLOAT)) : 0; }
// Negative or NaN becomes 0, a drive that can't push. Infinity is kept, unlike for the gains, and
// leaves the drive's impulse unbounded.
btScalar SanitisedMaxForce(btScalar v) { return v > 0 ? v : 0; }

// The force limit plays no part, so a drive with a limit of 0 still gets its row. An active drive
// has h·k + c > 0, which WriteDriveRow relies on when it divides by it.
bool IsActive(const DriveConstraint::Drive& d) {
  return d.positionSpring > 0 || d.positionDamper > 0;
}

// q = swing · twist, both in q's reference frame: the swing (axis in the YZ plane) turns the
// frame's X onto q's X along the shortest arc, then the twist turns about that axis.
struct SwingTwist {
  btScalar twist;     // radians, in [−π, π]
  btScalar swingY;    // swing rotation vector, Y and Z parts
  btScalar swingZ;
  btVector3 twistAxis;  // halfway between the frame's X and q's X: the axis whose angular
                        // velocity changes the twist and not the swing
};

SwingTwist Decompose(btQuaternion q) {
  // q and −q are the same rotation. Taking w >= 0 selects the shorter turn and keeps the second
  // argument of HalfPlaneAtan2 in the half plane it covers.
  if (q.w() < 0) q = -q;
  const btScalar qx = q.x(), qy = q.y(), qz = q.z(), qw = q.w();
  const btScalar tn = btSqrt(qw * qw + qx * qx);
  SwingTwist r;
  btScalar sw, sy, sz;  // swing quaternion; its x part is zero
  if (tn > SIMD_EPSILON) {
    r.twist = 2 * HalfPlaneAtan2(qx, qw);
    sw = tn;
    // The y and z parts of q · twist⁻¹, where twist is (qx, 0, 0, qw) / tn.
    sy = (qw * qy - qx * qz) / tn;
    sz = (qw * qz + qx * qy) / tn;
  } else {  // a half turn of swing: the twist is undefined, take none
    r.twist = 0;
    sw = 0;
    sy = qy;
    sz = qz;
  }
  const btScalar s = btSqrt(sy * sy + sz * sz);
  // Turns the half-angle form into a rotation vector. As s goes to 0 the factor tends to 2, which
  // the other branch uses instead of dividing by zero.
  const btScalar scale = s > SIMD_EPSILON ? 2 * HalfPlaneAtan2(s, sw) / s : btScalar(2);
  r.swingY = sy * scale;
  r.swingZ = sz * scale;
  // (X + swing·X) / |…| reduces to (sw, sz, −sy) for a unit swing without x part.
  r.twistAxis = sw > SIMD_EPSILON ? btVector3(sw, sz, -sy) : btVector3(1, 0, 0);
  return r;
}

// How readily a body turns about a unit axis: the angular speed about it gained per unit of
// angular impulse. It is 0 for a body with no inverse inertia, such as a static one.
[[gnu::always_inline]] inline btScalar AngularInverseMass(const btMatrix3x3& invInertia, const btVector3& axis) {
  return axis.dot(invInertia * axis);
}

}  // namespace

DriveConstraint::DriveConstraint(btRigidBody& bodyA, btRigidBody& bodyB,
                                 const btTransform& frameInA, const btTransform& frameInB,
                                 const LinearMotions& linear)
    : DriveConstraint(bodyA, bodyB, frameInA, frameInB, linear, AngularLimits{}) {}

// The bodies' orientations at this moment become the start pose that limits and targets are
// measured from, so both must already stand in it.
DriveConstraint::DriveConstraint(btRigidBody& bodyA, btRigidBody& bodyB,
                                 const btTransform& frameInA, const btTransform& frameInB,
                                 const LinearMotions& linear, const AngularLimits& angular)
    // No Bullet type fits; MAX_CONSTRAINT_TYPE keeps Bullet's debug drawer from casting us.
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, bodyA, bodyB),
      frameInA_(frameInA),
      frameInB_(frameInB),
      jointToB_(frameInB.getRotation()),
      linear_(linear),
      aIsWorld_(&bodyA == &btTypedConstraint::getFixedBody()),
      startRotation_(bodyA.getOrientation().inverse() * bodyB.getOrientation()) {
  // btQuaternion's inverse is just the conjugate, so the rotations must have unit length before
  // the products below are built and later inverted.
  jointToB_.normalize();
  startRotation_.normalize();
  startToJoint_ = startRotation_ * jointToB_;
  // The same value SetTargetRotation would store for an identity target: hold the start pose.
  targetInA_ = startToJoint_;
  SetLinearMotions(linear);
  SetAngularLimits(angular);
}

void DriveConstraint::SetTargetRotation(const btQuaternion& target) {
  target_ = SanitisedTarget(target);
  // R0 · J · target⁻¹ changes with the target alone. Kept here, it leaves one product with A's
  // orientation for each step.
  targetInA_ = startToJoint_ * target_.inverse();
}

void DriveConstraint::SetLinearMotions(const LinearMotions& linear) {
  linear_ = linear;
  // Must be current before CountRows, which adds it to the total.
  linearRowCount_ = static_cast<int>(std::count(linear_.begin(), linear_.end(), LinearMotion::Locked));
  CountRows();
}

void DriveConstraint::SetAngularXDrive(btScalar spring, btScalar damper, btScalar maxForce) {
  xDrive_ = {SanitisedGain(spring), SanitisedGain(damper), SanitisedMaxForce(maxForce)};
  // A drive that goes to or from zero gains loses or gains its rows, so the count is taken again
  // with each new set of gains.
  CountRows();
}

void DriveConstraint::SetAngularYZDrive(btScalar spring, btScalar damper, btScalar maxForce) {
  yzDrive_ = {SanitisedGain(spring), SanitisedGain(damper), SanitisedMaxForce(maxForce)};
  CountRows();
}

void DriveConstraint::SetAngularLimits(const AngularLimits& limits) {
  limits_ = limits;
  hasAngularLimits_ = false;
  for (AngularLimit* l : {&limits_.twist, &limits_.swingY, &limits_.swingZ}) {
    // Limits given the wrong way round are swapped, so low = 10, high = −20 becomes −20 to 10. The
    // limit rows rely on low <= high; otherwise their two bounds would contradict each other.
    if (l->low > l->high) std::swap(l->low, l->high);
    hasAngularLimits_ = hasAngularLimits_ || l->motion != AngularMotion::Free;
  }
  CountRows();
}

btQuaternion DriveConstraint::jointRotation() const {
  return JointRotation(m_rbA.getOrientation(), m_rbB.getOrientation());
}

// In the start pose A⁻¹ · B equals R0 and the whole product collapses to identity, so each joint
// angle starts at 0.
btQuaternion DriveConstraint::JointRotation(const btQuaternion& qA, const btQuaternion& qB) const {
  return startToJoint_.inverse() * (qA.inverse() * qB) * jointToB_;
}

// A Limited axis always has both its rows: away from a limit its row only caps the speed
// towards it, so a fast joint stops at the limit instead of passing it within a step.
void DriveConstraint::CountRows() {
  const bool x = IsActive(xDrive_);
  const bool yz = IsActive(yzDrive_);
  // A locked axis drops its drive, as the lock would fight the spring. With three linear locks, a
  // limited twist, a locked swing Y, a free swing Z and both drives active, the count is 3 + (2 +
  // 1) + 2 = 8: the drives left are twist and swing Z.
  twistDrive_ = x && limits_.twist.motion != AngularMotion::Locked;
  swingYDrive_ = yz && limits_.swingY.motion != AngularMotion::Locked;
  swingZDrive_ = yz && limits_.swingZ.motion != AngularMotion::Locked;
  int limitRows = 0;
  for (const AngularLimit* l : {&limits_.twist, &limits_.swingY, &limits_.swingZ}) {
    limitRows += l->motion == AngularMotion::Locked ? 1 : l->motion == AngularMotion::Limited ? 2 : 0;
  }
  rowCount_ = linearRowCount_ + limitRows + twistDrive_ + swingYDrive_ + swingZDrive_;
  // One bit per choice, the first in the highest place: three linear locks and three drives
  // between two real bodies without angular limits give 11100111, or 231. Constraints with equal
  // keys write the same linear and drive rows. The limits bit tells that there are some, not
  // which, so it doesn't fix the number of limit rows.
  rowLayout_ = 0;
  for (bool bit : {linear_[0] == LinearMotion::Locked, linear_[1] == LinearMotion::Locked,
                   linear_[2] == LinearMotion::Locked, aIsWorld_, hasAngularLimits_, twistDrive_, swingYDrive_,
                   swingZDrive_}) {
    rowLayout_ = rowLayout_ << 1 | (bit ? 1u : 0u);
  }
}

// Bullet sets aside this many rows, and getInfo2 must fill exactly as many. The count comes from
// the settings and not from the pose, so it can't change between the two calls as long as no
// setter runs.
void DriveConstraint::getInfo1(btConstraintInfo1* info) {
  info->m_numConstraintRows = rowCount_;
  info->nub = 0;
}

void DriveConstraint::getInfo2(btConstraintInfo2* info) {
  int row = 0;
  WriteLinearRows(info, row);
  // A joint with linear rows alone needs no orientations and skips the conversions below.
  if (!hasAngularLimits_ && !twistDrive_ && !swingYDrive_ && !swingZDrive_) return;
  // Each a matrix-to-quaternion conversion; Bullet's fixed body never turns.
  btQuaternion qA = btQuaternion::getIdentity();
  if (!aIsWorld_) m_rbA.getCenterOfMassTransform().getBasis().getRotation(qA);
  btQuaternion qB;
  m_rbB.getCenterOfMassTransform().getBasis().getRotation(qB);
  // Limits go before drives, and both move row on, so each writer starts where the last one
  // stopped.
  if (hasAngularLimits_) WriteLimitRows(info, row, qA, qB);
  WriteDriveRows(info, row, qA, qB);
}

// Point-lock rows along frameInA's axes, as in btPoint2PointConstraint.
void DriveConstraint::WriteLinearRows(btConstraintInfo2* info, int& row) const {
  if (linearRowCount_ == 0) return;
  const btTransform& trA = m_rbA.getCenterOfMassTransform();
  const btTransform& trB = m_rbB.getCenterOfMassTransform();
  const btVector3 pivotA = trA * frameInA_.getOrigin();
  const btVector3 pivotB = trB * frameInB_.getOrigin();
  const btVector3 armA = pivotA - trA.getOrigin();
  const btVector3 armB = pivotB - trB.getOrigin();
  const btMatrix3x3 axes = trA.getBasis() * frameInA_.getBasis();
  // The speed that removes the share erp of an error in one step. At 60 steps a second and erp
  // 0.2, pivots 0.01 apart along an axis are pulled together at 60 · 0.2 · 0.01 = 0.12.
  const btScalar gain = info->fps * info->erp;
  for (int i = 0; i < 3; ++i) {
    if (linear_[i] != LinearMotion::Locked) continue;
    // Bullet's arrays are laid out with rowskip scalars from one row to the next, so s is where
    // this row's entries begin.
    const int s = row * info->rowskip;
    const btVector3 axis = axes.getColumn(i);
    const btVector3 angA = armA.cross(axis);
    const btVector3 angB = -armB.cross(axis);
    for (int k = 0; k < 3; ++k) {
      info->m_J1linearAxis[s + k] = axis[k];
      info->m_J1angularAxis[s + k] = angA[k];
      info->m_J2linearAxis[s + k] = -axis[k];
      info->m_J2angularAxis[s + k] = angB[k];
    }
    // J·v is the speed of A's pivot along the axis minus that of B's, so a positive gap from A to
    // B asks A to move towards B. The impulse bounds are left as Bullet preset them, at plus and
    // minus infinity, since a lock pulls both ways.
    info->m_constraintError[s] = gain * (pivotB - pivotA).dot(axis);
    ++row;
  }
}

// Locks and limits act on the joint rotation from the start pose, in the start (A-side) frame.
void DriveConstraint::WriteLimitRows(btConstraintInfo2* info, int& row, const btQuaternion& qA,
                                     const btQuaternion& qB) const {
  const SwingTwist pose = Decompose(JointRotation(qA, qB));
  // The joint frame of the start pose, carried along by A. The angles from JointRotation are
  // expressed in it, so their axes must be too.
  const btMatrix3x3 frame(qA * startToJoint_);
  const AngularLimit* limits[3] = {&limits_.twist, &limits_.swingY, &limits_.swingZ};
  const btScalar angles[3] = {pose.twist, pose.swingY, pose.swingZ};
  const btVector3 axes[3] = {frame * pose.twistAxis, frame.getColumn(1), frame.getColumn(2)};
  for (int i = 0; i < 3; ++i) {
    const AngularLimit& l = *limits[i];
    const btScalar a = angles[i];
    if (l.motion == AngularMotion::Locked) {
      // The error is the way back to zero: an angle of 0.1 asks for −0.1.
      WriteHardRow(info, row++, axes[i], -a, RowKind::Lock);
    } else if (l.motion == AngularMotion::Limited) {
      // Both rows are written wherever the angle lies, matching the two that CountRows reserved.
      WriteHardRow(info, row++, axes[i], l.low - a, RowKind::LowLimit);
      WriteHardRow(info, row++, axes[i], l.high - a, RowKind::HighLimit);
    }
  }
}

// Inlined in WriteDriveRows: its three calls would otherwise cost a tenth of the drive rows.
[[gnu::always_inline]] inline void DriveConstraint::WriteDriveRow(btConstraintInfo2* info, int row,
                                                                  const btVector3& axis, btScalar error,
                                                                  const DriveStep& d,
                                                                  const Inertias& inertias) const {
  const int s = row * info->rowskip;
  for (int k = 0; k < 3; ++k) {
    info->m_J1angularAxis[s + k] = -axis[k];
    info->m_J2angularAxis[s + k] = axis[k];
  }
  btScalar& rhs = info->m_constraintError[s];
  btScalar& cfm = info->cfm[s];
  btScalar& lo = info->m_lowerLimit[s];
  btScalar& hi = info->m_upperLimit[s];
  const btScalar inverseMassB = AngularInverseMass(inertias.invB, axis);
  const btScalar inverseMass = aIsWorld_ ? inverseMassB : AngularInverseMass(inertias.invA, axis) + inverseMassB;
  // The row is already counted and must stay, so its bounds close to zero and it does nothing.
  // Returning here also keeps the division below away from zero.
  if (inverseMass <= SIMD_EPSILON) {  // neither body can turn about this axis
    rhs = 0;
    lo = hi = 0;
    return;
  }
  // Soft constraint: Bullet solves J·v = rhs − cfm·A·λ, and the implicit spring wants
  // J·v = ERP/h·e − λ/(h·(h·k + c)).
  const btScalar softCfm = 1 / (d.hStiffness * inverseMass);
  if (softCfm < kMaxImplicitCfm) {
    // For the same spring an error of 0.1 asks for 1000 · 0.1 / 20 = 5 radians a second. The
    // damper needs no term of its own: it is in the stiffness, and with no error the row just
    // resists turning.
    rhs = d.spring * error / d.stiffness;  // ERP/h · e
    cfm = softCfm;
    lo = -d.bound;
    hi = d.bound;
  } else {
    const btScalar relativeSpeed = axis.dot(m_rbB.getAngularVelocity() - m_rbA.getAngularVelocity());
    const btScalar h = 1 / info->fps;
    const btScalar impulse = h * (d.spring * error - d.damper * relativeSpeed);
    rhs = 0;
    cfm = 0;
    // Equal bounds leave the solver no choice but this impulse, whatever the other rows do. With
    // the same spring at rest and an error of 0.1 it is 0.01 · 100 = 1, cut to 0.5 if the force
    // limit is 50. The clamp keeps the explicit drive within the limit that the implicit one gets
    // through its bounds.
    lo = hi = btClamped(impulse, -d.bound, d.bound);
  }
}

// Drives act on the rotation still to go from B's current joint frame to the target one:
// J⁻¹ · B⁻¹ · A · (R0 · J · target⁻¹), in B's current joint frame.
void DriveConstraint::WriteDriveRows(btConstraintInfo2* info, int& row, const btQuaternion& qA,
                                     const btQuaternion& qB) const {
  if (!twistDrive_ && !swingYDrive_ && !swingZDrive_) return;
  // The remaining rotation is split afresh from the current poses, so at the target it is identity
  // and its errors are 0.
  const SwingTwist toGo = Decompose(jointToB_.inverse() * (qB.inverse() * (qA * targetInA_)));
  const btMatrix3x3 frame = m_rbB.getCenterOfMassTransform().getBasis() * frameInB_.getBasis();
  const btScalar h = 1 / info->fps;
  auto stepOf = [h](const Drive& d) {
    const btScalar stiffness = h * d.positionSpring + d.positionDamper;  // > 0 for an active drive
    // The force limit times h is the largest impulse the drive may give in one step, the unit in
    // which the solver bounds a row.
    return DriveStep{d.positionSpring, d.positionDamper, stiffness, h * stiffness, d.maximumForce * h};
  };
  const Inertias inertias{m_rbA.getInvInertiaTensorWorld(), m_rbB.getInvInertiaTensorWorld()};
  // Twist, swing Y, swing Z: WriteDriveLanes must keep the same order, and each flag tested here
  // is one CountRows counted.
  if (twistDrive_) WriteDriveRow(info, row++, frame * toGo.twistAxis, toGo.twist, stepOf(xDrive_), inertias);
  if (swingYDrive_ || swingZDrive_) {
    const DriveStep yz = stepOf(yzDrive_);
    if (swingYDrive_) WriteDriveRow(info, row++, frame.getColumn(1), toGo.swingY, yz, inertias);
    if (swingZDrive_) WriteDriveRow(info, row++, frame.getColumn(2), toGo.swingZ, yz, inertias);
  }
}

// J·v is the rate at which B turns about the axis relative to A, so error/h is the speed that
// removes the error in one step.
void DriveConstraint::WriteHardRow(btConstraintInfo2* info, int row, const btVector3& axis, btScalar error,
                                   RowKind kind) {
  // At 60 steps a second, a low limit of −0.5 and an angle of −0.4 give error −0.1 and rhs −6: the
  // joint may close in at up to 6 radians a second, which brings it just to the limit. At −0.6 the
  // error is +0.1 and the row pushes back at the softer hardGain rate.
  const int s = row * info->rowskip;
  for (int k = 0; k < 3; ++k) {
    info->m_J1angularAxis[s + k] = -axis[k];
    info->m_J2angularAxis[s + k] = axis[k];
  }
  const btScalar hardGain = info->fps * info->erp;
  btScalar& rhs = info->m_constraintError[s];
  switch (kind) {
    case RowKind::Lock:
      rhs = hardGain * error;
      break;
    case RowKind::LowLimit:  // error > 0: past the limit; else the room left this step
      rhs = error > 0 ? hardGain * error : info->fps * error;
      // The impulse can't go below 0, so the row pushes the angle up and never holds it down at
      // the limit. The high limit mirrors this with an upper bound of 0.
      info->m_lowerLimit[s] = 0;
      break;
    case RowKind::HighLimit:
      rhs = error < 0 ? hardGain * error : info->fps * error;
      info->m_upperLimit[s] = 0;
      break;
  }
}

namespace {

// HalfPlaneAtan2 of each lane. This and the other lane functions are inlined: called, their
// lanes would pass through memory.
[[gnu::always_inline]] inline Float4 HalfPlaneAtan2(Float4 y, Float4 x) {
  // Where |y| exceeds x the ratio is turned over, so the polynomial sees values from 0 to 1, and
  // the angle is taken from π/2. For y = −2, x = 1: t = 0.5, a = 0.464, 1.571 − 0.464 = 1.107, and
  // y's sign makes it −1.107. x must not be negative; a lane with both at 0 yields NaN, which
  // Decompose discards.
  const Float4 ay = y.Abs();
  const Float4 steep = ay > x;
  const Float4 t = Float4::Select(steep, x, ay) / Float4::Select(steep, ay, x);
  const Float4 t2 = t * t;
  Float4 p(btScalar(0.0028662257));
  p = p * t2 - Float4(btScalar(0.0161657367));
  p = p * t2 + Float4(btScalar(0.0429096138));
  p = p * t2 - Float4(btScalar(0.0752896400));
  p = p * t2 + Float4(btScalar(0.1065626393));
  p = p * t2 - Float4(btScalar(0.1420889944));
  p = p * t2 + Float4(btScalar(0.1999355085));
  p = p * t2 - Float4(btScalar(0.3333314528));
  const Float4 a = t + t * t2 * p;
  return Float4::CopySign(Float4::Select(steep, Float4(SIMD_HALF_PI) - a, a), y);
}

// The counterpart of SwingTwist for four poses, one in each lane.
struct LaneSwingTwist {
  Float4 twist, swingY, swingZ;
  LaneVector twistAxis;
};

// Decompose of each lane, its branches as selections.
[[gnu::always_inline]] inline LaneSwingTwist Decompose(LaneQuaternion q) {
  const Float4 zero(0.f);
  const Float4 two(2.f);
  const Float4 epsilon(SIMD_EPSILON);
  const Float4 flip = q.w < zero;
  q = {Float4::Select(flip, -q.x, q.x), Float4::Select(flip, -q.y, q.y), Float4::Select(flip, -q.z, q.z),
       Float4::Select(flip, -q.w, q.w)};
  // Both sides of each branch are computed for all lanes. Where tn or s is 0 the divisions give
  // NaN or infinity, and the selections must replace those lanes before the values go any further.
  const Float4 tn = (q.w * q.w + q.x * q.x).Sqrt();
  const Float4 turns = tn > epsilon;
  LaneSwingTwist r;
  r.twist = Float4::Select(turns, two * HalfPlaneAtan2(q.x, q.w), zero);
  const Float4 sw = Float4::Select(turns, tn, zero);
  const Float4 sy = Float4::Select(turns, (q.w * q.y - q.x * q.z) / tn, q.y);
  const Float4 sz = Float4::Select(turns, (q.w * q.z + q.x * q.y) / tn, q.z);
  const Float4 s = (sy * sy + sz * sz).Sqrt();
  const Float4 scale = Float4::Select(s > epsilon, two * HalfPlaneAtan2(s, sw) / s, two);
  r.swingY = sy * scale;
  r.swingZ = sz * scale;
  r.twistAxis = LaneVector::Select(sw > epsilon, {sw, sz, -sy}, {Float4(1.f), zero, zero});
  return r;
}

const btMatrix3x3& BasisOf(const btRigidBody& b) { return b.getCenterOfMassTransform().getBasis(); }
// Points into the body's own transform instead of copying it, so the values must be gathered
// before that transform changes.
const float* BasisOf(const btRigidBody* b) { return &BasisOf(*b)[0][0]; }
const float* OriginOf(const btRigidBody* b) { return &b->getCenterOfMassTransform().getOrigin()[0]; }

// btMatrix3x3::getRotation of each lane's basis, its branches as selections: from the trace
// where it is positive, else from the largest diagonal element's axis i (then j = i + 1 and
// k = i + 2, modulo 3).
[[gnu::always_inline]] inline LaneQuaternion RotationOf(const LaneMatrix& m) {
  // The trace of a rotation matrix is 4w² − 1, so s starts as 2w, and half / s is then 1 / (4w),
  // the factor that turns the differences of opposite elements into x, y and z.
  const Float4 half(btScalar(0.5));
  const Float4 one(btScalar(1.0));
  const Float4 trace = m.row[0].x + m.row[1].y + m.row[2].z;
  Float4 s = (trace + one).Sqrt();
  const Float4 w = s * half;
  s = half / s;
  const LaneQuaternion fromTrace{(m.row[2].y - m.row[1].z) * s, (m.row[0].z - m.row[2].x) * s,
                                 (m.row[1].x - m.row[0].y) * s, w};
  const Float4 positive = trace > Float4(btScalar(0.0));
  // The trace is 1 + 2·cos(angle), so it is positive for turns below 120 degrees. If all four
  // lanes are there, the costlier axis candidates are skipped.
  if (positive.MaskBits() == 0xFu) return fromTrace;
  const auto at = [&m](int r, int c) -> Float4 {
    const LaneVector& v = m.row[r];
    return c == 0 ? v.x : c == 1 ? v.y : v.z;
  };
  LaneQuaternion fromAxis[3];
  // Each candidate is computed for all lanes, also where its root or division is unusable; the
  // masks below pick the one that holds. For a half turn about X, with diagonal (1, −1, −1),
  // candidate 0 has t = 2 and q[0] = 1.
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    Float4 t = (at(i, i) - at(j, j) - at(k, k) + one).Sqrt();
    Float4 q[4];
    q[i] = t * half;
    t = half / t;
    q[3] = (at(k, j) - at(j, k)) * t;
    q[j] = (at(j, i) + at(i, j)) * t;
    q[k] = (at(k, i) + at(i, k)) * t;
    fromAxis[i] = {q[0], q[1], q[2], q[3]};
  }
  const Float4 firstBelowSecond = m.row[0].x < m.row[1].y;
  // Compares the larger of the first two diagonal elements with the third. Axis 1 is left where
  // the second beats the first and the third does not win, and axis 0 takes the remaining lanes,
  // ties among them.
  const Float4 axis2 = Float4::Select(firstBelowSecond, m.row[1].y < m.row[2].z, m.row[0].x < m.row[2].z);
  const Float4 axis1 = Float4::Select(axis2, Float4(0.f), firstBelowSecond);
  const auto pick = [&](Float4 LaneQuaternion::*c) {
    return Float4::Select(positive, fromTrace.*c,
                          Float4::Select(axis2, fromAxis[2].*c, Float4::Select(axis1, fromAxis[1].*c, fromAxis[0].*c)));
  };
  return {pick(&LaneQuaternion::x), pick(&LaneQuaternion::y), pick(&LaneQuaternion::z), pick(&LaneQuaternion::w)};
}

}  // namespace

void DriveConstraint::WriteLaneRows(Four j, btScalar fps, btScalar erp, btScalar cfm, LaneRow* rows) {
  // The first constraint decides which rows exist for all four, so they must agree on linear
  // locks, drives and whether A is Bullet's fixed body. No angular lock or limit rows are written
  // here, and rows needs room for one entry per linear lock and drive.
  const DriveConstraint& first = *j[0];
  const bool drives = first.twistDrive_ || first.swingYDrive_ || first.swingZDrive_;
  if (first.linearRowCount_ == 0 && !drives) return;
  const Bodies bodies{{&j[0]->m_rbA, &j[1]->m_rbA, &j[2]->m_rbA, &j[3]->m_rbA},
                      {&j[0]->m_rbB, &j[1]->m_rbB, &j[2]->m_rbB, &j[3]->m_rbB}};
  const LaneMatrix basisA =
      LaneMatrix::Gather(BasisOf(bodies.a[0]), BasisOf(bodies.a[1]), BasisOf(bodies.a[2]), BasisOf(bodies.a[3]));
  const LaneMatrix basisB =
      LaneMatrix::Gather(BasisOf(bodies.b[0]), BasisOf(bodies.b[1]), BasisOf(bodies.b[2]), BasisOf(bodies.b[3]));
  int row = 0;
  // The linear rows come first, as in getInfo2, and row tells the drives where to go on.
  WriteLinearLanes(j, bodies, basisA, basisB, fps, erp, cfm, rows, row);
  if (drives) WriteDriveLanes(j, bodies, basisA, basisB, fps, cfm, rows, row);
}

void DriveConstraint::WriteLinearLanes(Four j, const Bodies& bodies, const LaneMatrix& basisA,
                                       const LaneMatrix& basisB, btScalar fps, btScalar erp, btScalar cfm,
                                       LaneRow* rows, int& row) {
  const DriveConstraint& first = *j[0];
  if (first.linearRowCount_ == 0) return;
  const auto& a = bodies.a;
  const auto& b = bodies.b;
  // The poses, anchors and frames may differ from lane to lane; just the choice of rows is shared.
  const LaneVector originA = LaneVector::Gather(OriginOf(a[0]), OriginOf(a[1]), OriginOf(a[2]), OriginOf(a[3]));
  const LaneVector originB = LaneVector::Gather(OriginOf(b[0]), OriginOf(b[1]), OriginOf(b[2]), OriginOf(b[3]));
  const LaneVector anchorA = LaneVector::Gather(&j[0]->frameInA_.getOrigin()[0], &j[1]->frameInA_.getOrigin()[0],
                                                &j[2]->frameInA_.getOrigin()[0], &j[3]->frameInA_.getOrigin()[0]);
  const LaneVector anchorB = LaneVector::Gather(&j[0]->frameInB_.getOrigin()[0], &j[1]->frameInB_.getOrigin()[0],
                                                &j[2]->frameInB_.getOrigin()[0], &j[3]->frameInB_.getOrigin()[0]);
  const LaneMatrix frameA =
      LaneMatrix::Gather(&j[0]->frameInA_.getBasis()[0][0], &j[1]->frameInA_.getBasis()[0][0],
                         &j[2]->frameInA_.getBasis()[0][0], &j[3]->frameInA_.getBasis()[0][0]);
  const LaneVector pivotA = basisA * anchorA + originA;
  const LaneVector pivotB = basisB * anchorB + originB;
  // The same sequence of operations as WriteLinearRows, four at a time.
  const LaneVector armA = pivotA - originA;
  const LaneVector armB = pivotB - originB;
  const LaneMatrix axes = basisA * frameA;
  const Float4 gain(fps * erp);
  const LaneVector apart = pivotB - pivotA;
  const Float4 zero(0.f);
  for (int i = 0; i < 3; ++i) {
    if (first.linear_[i] != LinearMotion::Locked) continue;
    const LaneVector axis = axes.Column(i);
    LaneRow& r = rows[row];
    r.j1Linear = axis;
    r.j1Angular = armA.Cross(axis);
    r.j2Linear = -axis;
    r.j2Angular = -armB.Cross(axis);
    r.rhs = gain * apart.Dot(axis);
    // Bullet presets its global cfm on a constraint's first row alone, and the scalar writer
    // leaves it untouched, so the lanes give it to row 0 and zero to the others.
    r.cfm = row == 0 ? Float4(cfm) : zero;
    // The scalar writer counts on Bullet's preset bounds; here they are written out with the rest
    // of the row.
    r.lower = Float4(-SIMD_INFINITY);
    r.upper = Float4(SIMD_INFINITY);
    ++row;
  }
}

void DriveConstraint::WriteDriveLanes(Four j, const Bodies& bodies, const LaneMatrix& basisA,
                                      const LaneMatrix& basisB, btScalar fps, btScalar cfm, LaneRow* rows,
                                      int& row) {
  const DriveConstraint& first = *j[0];
  const auto& a = bodies.a;
  const auto& b = bodies.b;
  const Float4 zero(0.f);
  // Bullet's fixed body never turns.
  const LaneQuaternion rotationA =
      first.aIsWorld_ ? LaneQuaternion{zero, zero, zero, Float4(1.f)} : RotationOf(basisA);
  const LaneQuaternion rotationB = RotationOf(basisB);
  const LaneQuaternion targetInA = LaneQuaternion::Gather(&j[0]->targetInA_[0], &j[1]->targetInA_[0],
                                                          &j[2]->targetInA_[0], &j[3]->targetInA_[0]);
  const LaneQuaternion jointToB = LaneQuaternion::Gather(&j[0]->jointToB_[0], &j[1]->jointToB_[0],
                                                         &j[2]->jointToB_[0], &j[3]->jointToB_[0]);
  // The same product as in WriteDriveRows, grouped alike.
  const LaneSwingTwist toGo = Decompose(jointToB.Inverse() * (rotationB.Inverse() * (rotationA * targetInA)));
  const LaneMatrix frameB =
      LaneMatrix::Gather(&j[0]->frameInB_.getBasis()[0][0], &j[1]->frameInB_.getBasis()[0][0],
                         &j[2]->frameInB_.getBasis()[0][0], &j[3]->frameInB_.getBasis()[0][0]);
  const LaneMatrix frame = basisB * frameB;
  const auto inertia = [](const btRigidBody* const (&body)[4]) {
    return LaneMatrix::Gather(&body[0]->getInvInertiaTensorWorld()[0][0], &body[1]->getInvInertiaTensorWorld()[0][0],
                              &body[2]->getInvInertiaTensorWorld()[0][0], &body[3]->getInvInertiaTensorWorld()[0][0]);
  };
  const auto spin = [](const btRigidBody* const (&body)[4]) {
    return LaneVector::Gather(&body[0]->getAngularVelocity()[0], &body[1]->getAngularVelocity()[0],
                              &body[2]->getAngularVelocity()[0], &body[3]->getAngularVelocity()[0]);
  };
  const LaneMatrix invB = inertia(b);
  const LaneMatrix invA = inertia(a);
  const LaneVector spinA = spin(a);
  const LaneVector spinB = spin(b);
  const Float4 h(1 / fps);
  struct LaneStep {
    Float4 spring, damper, stiffness, hStiffness, bound;
  };
  // Takes the drive and then its field through member pointers, so one lambda serves both the X
  // and the YZ drive. Gains and limits are gathered per lane and may differ.
  const auto stepOf = [&](Drive DriveConstraint::*drive) {
    const auto lanes = [&](btScalar Drive::*field) {
      return Float4::Set(j[0]->*drive.*field, j[1]->*drive.*field, j[2]->*drive.*field, j[3]->*drive.*field);
    };
    LaneStep s{lanes(&Drive::positionSpring), lanes(&Drive::positionDamper), zero, zero, zero};
    s.stiffness = h * s.spring + s.damper;
    s.hStiffness = h * s.stiffness;
    s.bound = lanes(&Drive::maximumForce) * h;
    return s;
  };
  // WriteDriveRow's branches as selections.
  const auto write = [&](const LaneVector& axis, Float4 error, const LaneStep& d) {
    LaneRow& r = rows[row];
    // Read before row moves on: it is the cfm that a row keeps when neither body can turn, where
    // the scalar writer returns without setting one.
    const Float4 unsetCfm = row == 0 ? Float4(cfm) : zero;
    ++row;
    r.j1Linear = {zero, zero, zero};
    r.j1Angular = -axis;
    r.j2Linear = {zero, zero, zero};
    r.j2Angular = axis;
    const Float4 inverseMassB = axis.Dot(invB * axis);
    const Float4 inverseMass = first.aIsWorld_ ? inverseMassB : axis.Dot(invA * axis) + inverseMassB;
    // Where this holds, softCfm may have been divided by zero. The four selections below test it
    // first, so such a lane gets rhs and bounds of 0 whatever the other values are.
    const Float4 still = inverseMass <= Float4(SIMD_EPSILON);
    const Float4 softCfm = Float4(1.f) / (d.hStiffness * inverseMass);
    const Float4 soft = softCfm < Float4(kMaxImplicitCfm);
    const Float4 relativeSpeed = axis.Dot(spinB - spinA);
    const Float4 impulse = h * (d.spring * error - d.damper * relativeSpeed);
    const Float4 low = -d.bound;
    const Float4 clamped = Float4::Select(impulse < low, low, Float4::Select(d.bound < impulse, d.bound, impulse));
    // The division needs a positive stiffness in each lane, which holds if the drive that is
    // active in the first constraint is active in the other three.
    r.rhs = Float4::Select(still, zero, Float4::Select(soft, d.spring * error / d.stiffness, zero));
    r.cfm = Float4::Select(still, unsetCfm, Float4::Select(soft, softCfm, zero));
    r.lower = Float4::Select(still, zero, Float4::Select(soft, low, clamped));
    r.upper = Float4::Select(still, zero, Float4::Select(soft, d.bound, clamped));
  };
  // Rows are numbered in the order of these calls, which has to match WriteDriveRows.
  if (first.twistDrive_) write(frame * toGo.twistAxis, toGo.twist, stepOf(&DriveConstraint::xDrive_));
  if (first.swingYDrive_ || first.swingZDrive_) {
    const LaneStep yz = stepOf(&DriveConstraint::yzDrive_);
    if (first.swingYDrive_) write(frame.Column(1), toGo.swingY, yz);
    if (first.swingZDrive_) write(frame.Column(2), toGo.swingZ, yz);
  }
}

// Bullet's generic parameters have no effect here: a value set is ignored and reads back as 0.
// Gains, limits and targets go through the setters above, which also keep the row count up to
// date.
void DriveConstraint::setParam(int, btScalar, int) {}

btScalar DriveConstraint::getParam(int, int) const { return 0; }

}  // namespace tumble
