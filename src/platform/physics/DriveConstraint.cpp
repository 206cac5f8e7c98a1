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

btQuaternion SanitisedTarget(const btQuaternion& q) {
  const btScalar n2 = q.length2();
  if (!std::isfinite(n2) || n2 < SIMD_EPSILON) return btQuaternion::getIdentity();
  return q / btSqrt(n2);
}

// Negative or NaN gains mean off; +infinity becomes a finite, practically rigid spring.
btScalar SanitisedGain(btScalar v) { return v > 0 ? std::min(v, btScalar(BT_LARGE_FLOAT)) : 0; }
btScalar SanitisedMaxForce(btScalar v) { return v > 0 ? v : 0; }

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
  if (q.w() < 0) q = -q;
  const btScalar qx = q.x(), qy = q.y(), qz = q.z(), qw = q.w();
  const btScalar tn = btSqrt(qw * qw + qx * qx);
  SwingTwist r;
  btScalar sw, sy, sz;  // swing quaternion; its x part is zero
  if (tn > SIMD_EPSILON) {
    r.twist = 2 * HalfPlaneAtan2(qx, qw);
    sw = tn;
    sy = (qw * qy - qx * qz) / tn;
    sz = (qw * qz + qx * qy) / tn;
  } else {  // a half turn of swing: the twist is undefined, take none
    r.twist = 0;
    sw = 0;
    sy = qy;
    sz = qz;
  }
  const btScalar s = btSqrt(sy * sy + sz * sz);
  const btScalar scale = s > SIMD_EPSILON ? 2 * HalfPlaneAtan2(s, sw) / s : btScalar(2);
  r.swingY = sy * scale;
  r.swingZ = sz * scale;
  // (X + swing·X) / |…| reduces to (sw, sz, −sy) for a unit swing without x part.
  r.twistAxis = sw > SIMD_EPSILON ? btVector3(sw, sz, -sy) : btVector3(1, 0, 0);
  return r;
}

[[gnu::always_inline]] inline btScalar AngularInverseMass(const btMatrix3x3& invInertia, const btVector3& axis) {
  return axis.dot(invInertia * axis);
}

}  // namespace

DriveConstraint::DriveConstraint(btRigidBody& bodyA, btRigidBody& bodyB,
                                 const btTransform& frameInA, const btTransform& frameInB,
                                 const LinearMotions& linear)
    : DriveConstraint(bodyA, bodyB, frameInA, frameInB, linear, AngularLimits{}) {}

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
  jointToB_.normalize();
  startRotation_.normalize();
  startToJoint_ = startRotation_ * jointToB_;
  targetInA_ = startToJoint_;
  SetLinearMotions(linear);
  SetAngularLimits(angular);
}

void DriveConstraint::SetTargetRotation(const btQuaternion& target) {
  target_ = SanitisedTarget(target);
  targetInA_ = startToJoint_ * target_.inverse();
}

void DriveConstraint::SetLinearMotions(const LinearMotions& linear) {
  linear_ = linear;
  linearRowCount_ = static_cast<int>(std::count(linear_.begin(), linear_.end(), LinearMotion::Locked));
  CountRows();
}

void DriveConstraint::SetAngularXDrive(btScalar spring, btScalar damper, btScalar maxForce) {
  xDrive_ = {SanitisedGain(spring), SanitisedGain(damper), SanitisedMaxForce(maxForce)};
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
    if (l->low > l->high) std::swap(l->low, l->high);
    hasAngularLimits_ = hasAngularLimits_ || l->motion != AngularMotion::Free;
  }
  CountRows();
}

btQuaternion DriveConstraint::jointRotation() const {
  return JointRotation(m_rbA.getOrientation(), m_rbB.getOrientation());
}

btQuaternion DriveConstraint::JointRotation(const btQuaternion& qA, const btQuaternion& qB) const {
  return startToJoint_.inverse() * (qA.inverse() * qB) * jointToB_;
}

// A Limited axis always has both its rows: away from a limit its row only caps the speed
// towards it, so a fast joint stops at the limit instead of passing it within a step.
void DriveConstraint::CountRows() {
  const bool x = IsActive(xDrive_);
  const bool yz = IsActive(yzDrive_);
  twistDrive_ = x && limits_.twist.motion != AngularMotion::Locked;
  swingYDrive_ = yz && limits_.swingY.motion != AngularMotion::Locked;
  swingZDrive_ = yz && limits_.swingZ.motion != AngularMotion::Locked;
  int limitRows = 0;
  for (const AngularLimit* l : {&limits_.twist, &limits_.swingY, &limits_.swingZ}) {
    limitRows += l->motion == AngularMotion::Locked ? 1 : l->motion == AngularMotion::Limited ? 2 : 0;
  }
  rowCount_ = linearRowCount_ + limitRows + twistDrive_ + swingYDrive_ + swingZDrive_;
}

void DriveConstraint::getInfo1(btConstraintInfo1* info) {
  info->m_numConstraintRows = rowCount_;
  info->nub = 0;
}

void DriveConstraint::getInfo2(btConstraintInfo2* info) {
  int row = 0;
  WriteLinearRows(info, row);
  if (!hasAngularLimits_ && !twistDrive_ && !swingYDrive_ && !swingZDrive_) return;
  // Each a matrix-to-quaternion conversion; Bullet's fixed body never turns.
  btQuaternion qA = btQuaternion::getIdentity();
  if (!aIsWorld_) m_rbA.getCenterOfMassTransform().getBasis().getRotation(qA);
  btQuaternion qB;
  m_rbB.getCenterOfMassTransform().getBasis().getRotation(qB);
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
  const btScalar gain = info->fps * info->erp;
  for (int i = 0; i < 3; ++i) {
    if (linear_[i] != LinearMotion::Locked) continue;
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
    info->m_constraintError[s] = gain * (pivotB - pivotA).dot(axis);
    ++row;
  }
}

// Locks and limits act on the joint rotation from the start pose, in the start (A-side) frame.
void DriveConstraint::WriteLimitRows(btConstraintInfo2* info, int& row, const btQuaternion& qA,
                                     const btQuaternion& qB) const {
  const SwingTwist pose = Decompose(JointRotation(qA, qB));
  const btMatrix3x3 frame(qA * startToJoint_);
  const AngularLimit* limits[3] = {&limits_.twist, &limits_.swingY, &limits_.swingZ};
  const btScalar angles[3] = {pose.twist, pose.swingY, pose.swingZ};
  const btVector3 axes[3] = {frame * pose.twistAxis, frame.getColumn(1), frame.getColumn(2)};
  for (int i = 0; i < 3; ++i) {
    const AngularLimit& l = *limits[i];
    const btScalar a = angles[i];
    if (l.motion == AngularMotion::Locked) {
      WriteHardRow(info, row++, axes[i], -a, RowKind::Lock);
    } else if (l.motion == AngularMotion::Limited) {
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
  if (inverseMass <= SIMD_EPSILON) {  // neither body can turn about this axis
    rhs = 0;
    lo = hi = 0;
    return;
  }
  // Soft constraint: Bullet solves J·v = rhs − cfm·A·λ, and the implicit spring wants
  // J·v = ERP/h·e − λ/(h·(h·k + c)).
  const btScalar softCfm = 1 / (d.hStiffness * inverseMass);
  if (softCfm < kMaxImplicitCfm) {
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
    lo = hi = btClamped(impulse, -d.bound, d.bound);
  }
}

// Drives act on the rotation still to go from B's current joint frame to the target one:
// J⁻¹ · B⁻¹ · A · (R0 · J · target⁻¹), in B's current joint frame.
void DriveConstraint::WriteDriveRows(btConstraintInfo2* info, int& row, const btQuaternion& qA,
                                     const btQuaternion& qB) const {
  if (!twistDrive_ && !swingYDrive_ && !swingZDrive_) return;
  const SwingTwist toGo = Decompose(jointToB_.inverse() * (qB.inverse() * (qA * targetInA_)));
  const btMatrix3x3 frame = m_rbB.getCenterOfMassTransform().getBasis() * frameInB_.getBasis();
  const btScalar h = 1 / info->fps;
  auto stepOf = [h](const Drive& d) {
    const btScalar stiffness = h * d.positionSpring + d.positionDamper;  // > 0 for an active drive
    return DriveStep{d.positionSpring, d.positionDamper, stiffness, h * stiffness, d.maximumForce * h};
  };
  const Inertias inertias{m_rbA.getInvInertiaTensorWorld(), m_rbB.getInvInertiaTensorWorld()};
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
      info->m_lowerLimit[s] = 0;
      break;
    case RowKind::HighLimit:
      rhs = error < 0 ? hardGain * error : info->fps * error;
      info->m_upperLimit[s] = 0;
      break;
  }
}

void DriveConstraint::setParam(int, btScalar, int) {}

btScalar DriveConstraint::getParam(int, int) const { return 0; }

}  // namespace tumble
