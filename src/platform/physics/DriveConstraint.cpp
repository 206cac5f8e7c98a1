#include "platform/physics/DriveConstraint.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <BulletDynamics/Dynamics/btRigidBody.h>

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
    r.twist = 2 * btAtan2(qx, qw);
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
  const btScalar scale = s > SIMD_EPSILON ? 2 * btAtan2(s, sw) / s : btScalar(2);
  r.swingY = sy * scale;
  r.swingZ = sz * scale;
  // (X + swing·X) / |…| reduces to (sw, sz, −sy) for a unit swing without x part.
  r.twistAxis = sw > SIMD_EPSILON ? btVector3(sw, sz, -sy) : btVector3(1, 0, 0);
  return r;
}

btScalar AngularInverseMass(const btRigidBody& body, const btVector3& axis) {
  return axis.dot(body.getInvInertiaTensorWorld() * axis);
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
      startRotation_(bodyA.getOrientation().inverse() * bodyB.getOrientation()),
      linear_(linear),
      aIsWorld_(&bodyA == &btTypedConstraint::getFixedBody()) {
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
}

void DriveConstraint::SetAngularXDrive(btScalar spring, btScalar damper, btScalar maxForce) {
  xDrive_ = {SanitisedGain(spring), SanitisedGain(damper), SanitisedMaxForce(maxForce)};
}

void DriveConstraint::SetAngularYZDrive(btScalar spring, btScalar damper, btScalar maxForce) {
  yzDrive_ = {SanitisedGain(spring), SanitisedGain(damper), SanitisedMaxForce(maxForce)};
}

void DriveConstraint::SetAngularLimits(const AngularLimits& limits) {
  limits_ = limits;
  hasAngularLimits_ = false;
  for (AngularLimit* l : {&limits_.twist, &limits_.swingY, &limits_.swingZ}) {
    if (l->low > l->high) std::swap(l->low, l->high);
    hasAngularLimits_ = hasAngularLimits_ || l->motion != AngularMotion::Free;
  }
}

btQuaternion DriveConstraint::jointRotation() const {
  return JointRotation(m_rbA.getOrientation(), m_rbB.getOrientation());
}

btQuaternion DriveConstraint::JointRotation(const btQuaternion& qA, const btQuaternion& qB) const {
  return startToJoint_.inverse() * (qA.inverse() * qB) * jointToB_;
}

void DriveConstraint::getInfo1(btConstraintInfo1* info) {
  angularRowCount_ = 0;
  const bool drives = IsActive(xDrive_) || IsActive(yzDrive_);
  if (hasAngularLimits_ || drives) {
    // Each a matrix-to-quaternion conversion; Bullet's fixed body never turns.
    const btQuaternion qA = aIsWorld_ ? btQuaternion::getIdentity() : m_rbA.getOrientation();
    const btQuaternion qB = m_rbB.getOrientation();
    if (hasAngularLimits_) MeasureLimitRows(qA, qB);
    if (drives) MeasureDriveRows(qA, qB);
  }
  info->m_numConstraintRows = linearRowCount_ + angularRowCount_;
  info->nub = 0;
}

// Locks and limits act on the joint rotation from the start pose, in the start (A-side) frame.
void DriveConstraint::MeasureLimitRows(const btQuaternion& qA, const btQuaternion& qB) {
  const SwingTwist pose = Decompose(JointRotation(qA, qB));
  const btMatrix3x3 frame(qA * startToJoint_);
  const AngularLimit* limits[3] = {&limits_.twist, &limits_.swingY, &limits_.swingZ};
  const btScalar angles[3] = {pose.twist, pose.swingY, pose.swingZ};
  const btVector3 axes[3] = {frame * pose.twistAxis, frame.getColumn(1), frame.getColumn(2)};
  for (int i = 0; i < 3; ++i) {
    const AngularLimit& l = *limits[i];
    const btScalar a = angles[i];
    if (l.motion == AngularMotion::Locked) {
      angularRows_[angularRowCount_++] = {axes[i], -a, RowKind::Lock, false};
    } else if (l.motion == AngularMotion::Limited) {
      // Both limits always have a row: away from a limit its row only caps the speed towards
      // it, so a fast joint stops at the limit instead of passing it within a step.
      angularRows_[angularRowCount_++] = {axes[i], l.low - a, RowKind::LowLimit, false};
      angularRows_[angularRowCount_++] = {axes[i], l.high - a, RowKind::HighLimit, false};
    }
  }
}

// Drives act on the rotation still to go from B's current joint frame to the target one:
// J⁻¹ · B⁻¹ · A · (R0 · J · target⁻¹), in B's current joint frame.
void DriveConstraint::MeasureDriveRows(const btQuaternion& qA, const btQuaternion& qB) {
  const bool twist = IsActive(xDrive_) && limits_.twist.motion != AngularMotion::Locked;
  const bool swingY = IsActive(yzDrive_) && limits_.swingY.motion != AngularMotion::Locked;
  const bool swingZ = IsActive(yzDrive_) && limits_.swingZ.motion != AngularMotion::Locked;
  if (!twist && !swingY && !swingZ) return;
  const SwingTwist toGo = Decompose(jointToB_.inverse() * (qB.inverse() * (qA * targetInA_)));
  const btMatrix3x3 frame = m_rbB.getCenterOfMassTransform().getBasis() * frameInB_.getBasis();
  if (twist) angularRows_[angularRowCount_++] = {frame * toGo.twistAxis, toGo.twist, RowKind::Drive, true};
  if (swingY) angularRows_[angularRowCount_++] = {frame.getColumn(1), toGo.swingY, RowKind::Drive, false};
  if (swingZ) angularRows_[angularRowCount_++] = {frame.getColumn(2), toGo.swingZ, RowKind::Drive, false};
}

void DriveConstraint::getInfo2(btConstraintInfo2* info) {
  int row = 0;
  WriteLinearRows(info, row);
  for (int i = 0; i < angularRowCount_; ++i) WriteAngularRow(info, row + i, angularRows_[i]);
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

// J·v is the rate at which B turns about the axis relative to A, so error/h is the speed that
// removes the error in one step.
void DriveConstraint::WriteAngularRow(btConstraintInfo2* info, int row, const AngularRow& r) const {
  const int s = row * info->rowskip;
  for (int k = 0; k < 3; ++k) {
    info->m_J1angularAxis[s + k] = -r.axis[k];
    info->m_J2angularAxis[s + k] = r.axis[k];
  }
  btScalar& rhs = info->m_constraintError[s];
  btScalar& cfm = info->cfm[s];
  btScalar& lo = info->m_lowerLimit[s];
  btScalar& hi = info->m_upperLimit[s];

  if (r.kind != RowKind::Drive) {
    const btScalar hardGain = info->fps * info->erp;
    switch (r.kind) {
      case RowKind::Lock:
        rhs = hardGain * r.error;
        break;
      case RowKind::LowLimit:  // error > 0: past the limit; else the room left this step
        rhs = r.error > 0 ? hardGain * r.error : info->fps * r.error;
        lo = 0;
        break;
      case RowKind::HighLimit:
        rhs = r.error < 0 ? hardGain * r.error : info->fps * r.error;
        hi = 0;
        break;
      case RowKind::Drive:
        break;
    }
    return;
  }

  const Drive& d = r.twist ? xDrive_ : yzDrive_;
  const btScalar h = 1 / info->fps;
  const btScalar bound = d.maximumForce * h;
  const btScalar inverseMass = (aIsWorld_ ? 0 : AngularInverseMass(m_rbA, r.axis)) + AngularInverseMass(m_rbB, r.axis);
  const btScalar stiffness = h * d.positionSpring + d.positionDamper;  // > 0 for an active drive
  if (inverseMass <= SIMD_EPSILON) {  // neither body can turn about this axis
    rhs = 0;
    lo = hi = 0;
    return;
  }
  // Soft constraint: Bullet solves J·v = rhs − cfm·A·λ, and the implicit spring wants
  // J·v = ERP/h·e − λ/(h·(h·k + c)).
  const btScalar softCfm = 1 / (h * stiffness * inverseMass);
  if (softCfm < kMaxImplicitCfm) {
    rhs = d.positionSpring * r.error / stiffness;  // ERP/h · e
    cfm = softCfm;
    lo = -bound;
    hi = bound;
  } else {
    const btScalar relativeSpeed = r.axis.dot(m_rbB.getAngularVelocity() - m_rbA.getAngularVelocity());
    const btScalar impulse = h * (d.positionSpring * r.error - d.positionDamper * relativeSpeed);
    rhs = 0;
    cfm = 0;
    lo = hi = btClamped(impulse, -bound, bound);
  }
}

void DriveConstraint::setParam(int, btScalar, int) {}

btScalar DriveConstraint::getParam(int, int) const { return 0; }

}  // namespace tumble
