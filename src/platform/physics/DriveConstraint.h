#pragma once

#include <array>

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>

#include "platform/physics/Float4.h"

namespace tumble {

// A configurable joint with an implicit (soft-constraint) angular drive, for the active ragdoll.
//
// Body B hangs on body A (or on btTypedConstraint::getFixedBody() for the world). The joint
// frames give the anchor and the joint axes X, Y, Z (basis columns) in each body's
// centre-of-mass frame. With R0 the relative rotation A⁻¹·B at construction and J the basis of
// frameInB, the drive pulls A⁻¹·B towards R0 · J · target⁻¹ · J⁻¹: an identity target holds the
// start pose. The angular X drive acts on the twist about joint X, the YZ drive on the swing.
//
// Bullet's own spring constraints apply explicit impulses and blow up for stiff springs at
// 50 Hz. Here each drive row is a soft constraint (ERP = h·k/(h·k+c), CFM = 1/(h·k+c)), which is
// an implicit spring and stable for any stiffness; only where the spring is too weak for
// Bullet's solver to converge on the soft row is it written as an explicit impulse, which is
// stable there. With damper 0 the ERP is 1: a stiff drive closes its error in about one step
// unless a speed cap or its maximum force holds it back. The drive impulse per step is bounded
// by maximumForce · h about each joint axis.
//
// Angles for limits and locks are measured from the start pose, in joint space (twist about
// joint X, swing about Y and Z). A Limited axis costs two inequality rows, a Locked one an
// equality row (and no drive row). Linear locks keep the two anchors together along the axes
// of frameInA; free axes cost no row.
class DriveConstraint : public btTypedConstraint {
 public:
  enum class LinearMotion { Locked, Free };
  enum class AngularMotion { Locked, Limited, Free };

  struct Drive {
    btScalar positionSpring = 0;  // N·m/rad
    btScalar positionDamper = 0;  // N·m·s/rad
    btScalar maximumForce = SIMD_INFINITY;  // N·m; +infinity means unbounded
  };

  // Radians, low <= high; only read when motion is Limited.
  struct AngularLimit {
    AngularMotion motion = AngularMotion::Free;
    btScalar low = 0;
    btScalar high = 0;
  };

  struct AngularLimits {
    AngularLimit twist;   // about joint X
    AngularLimit swingY;  // about joint Y
    AngularLimit swingZ;  // about joint Z
  };

  using LinearMotions = std::array<LinearMotion, 3>;  // along joint X, Y, Z

  static constexpr LinearMotions kAllLocked{LinearMotion::Locked, LinearMotion::Locked,
                                            LinearMotion::Locked};
  static constexpr LinearMotions kAllFree{LinearMotion::Free, LinearMotion::Free,
                                          LinearMotion::Free};

  // R0 is taken from the bodies' current transforms. Drives start at zero (inactive); all
  // angular motion is free unless limits are given.
  DriveConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameInA,
                  const btTransform& frameInB, const LinearMotions& linear = kAllLocked);
  DriveConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameInA,
                  const btTransform& frameInB, const LinearMotions& linear,
                  const AngularLimits& angular);

  // Joint-space target; normalised here, and a zero or non-finite quaternion counts as identity.
  void SetTargetRotation(const btQuaternion& target);
  void SetAngularXDrive(btScalar spring, btScalar damper, btScalar maxForce);
  void SetAngularYZDrive(btScalar spring, btScalar damper, btScalar maxForce);
  void SetLinearMotions(const LinearMotions& linear);
  void SetAngularLimits(const AngularLimits& limits);

  const btQuaternion& targetRotation() const { return target_; }  // normalised
  const Drive& angularXDrive() const { return xDrive_; }
  const Drive& angularYZDrive() const { return yzDrive_; }
  const AngularLimits& angularLimits() const { return limits_; }
  const btTransform& frameInA() const { return frameInA_; }
  const btTransform& frameInB() const { return frameInB_; }
  const btQuaternion& startRotation() const { return startRotation_; }  // R0
  // Current rotation of B's joint frame from its start pose, in joint space. The drive pulls it
  // towards targetRotation()⁻¹.
  btQuaternion jointRotation() const;

  // btTypedConstraint. The number of rows follows from the settings alone, so getInfo1 only
  // reports it; getInfo2 measures the pose and writes the rows in one pass over the bodies.
  void getInfo1(btConstraintInfo1* info) override;
  void getInfo2(btConstraintInfo2* info) override;
  // The hard rows (locks and limits) take the solver's ERP and CFM; there are no parameters
  // of the constraint's own to set.
  void setParam(int num, btScalar value, int axis = -1) override;
  btScalar getParam(int num, int axis = -1) const override;

  // A row of four constraints side by side, lane i the row of the i-th, in the fields of
  // btConstraintInfo2.
  struct LaneRow {
    LaneVector j1Linear;
    LaneVector j1Angular;
    LaneVector j2Linear;
    LaneVector j2Angular;
    Float4 rhs;
    Float4 cfm;
    Float4 lower;
    Float4 upper;
  };
  // The most rows WriteLaneRows writes: three linear locks and three drives.
  static constexpr int kMaxLaneRows = 6;
  // Whether WriteLaneRows can write the rows of joints alike to this one.
  bool HasLaneRows() const { return !hasAngularLimits_; }
  // Whether two joints have the same rows in the same order.
  static bool SameRows(const DriveConstraint& a, const DriveConstraint& b) { return a.rowLayout_ == b.rowLayout_; }
  // getInfo2 of four joints with the same rows and HasLaneRows, at once: rows[k] gets row k of
  // every joint, each lane to the bit what the joint's getInfo2 writes into a row that Bullet's
  // solver starts at zeros, unbounded limits and cfm (the first row only) as given.
  static void WriteLaneRows(const DriveConstraint* const (&joints)[4], btScalar fps, btScalar erp, btScalar cfm,
                            LaneRow* rows);

 private:
  enum class RowKind { Lock, LowLimit, HighLimit };

  // What a drive row needs of its drive for a step of h seconds.
  struct DriveStep {
    btScalar spring;
    btScalar damper;
    btScalar stiffness;   // h·k + c
    btScalar hStiffness;  // h·(h·k + c)
    btScalar bound;       // the largest impulse, maximumForce·h
  };

  // The bodies' inverse inertia tensors, copied once for the drive rows: the rows' stores
  // could otherwise alias the bodies' floats and have each row read them again.
  struct Inertias {
    btMatrix3x3 invA;
    btMatrix3x3 invB;
  };

  btQuaternion JointRotation(const btQuaternion& qA, const btQuaternion& qB) const;
  void CountRows();
  void WriteLinearRows(btConstraintInfo2* info, int& row) const;
  void WriteLimitRows(btConstraintInfo2* info, int& row, const btQuaternion& qA, const btQuaternion& qB) const;
  void WriteDriveRows(btConstraintInfo2* info, int& row, const btQuaternion& qA, const btQuaternion& qB) const;
  static void WriteHardRow(btConstraintInfo2* info, int row, const btVector3& axis, btScalar error, RowKind kind);
  void WriteDriveRow(btConstraintInfo2* info, int row, const btVector3& axis, btScalar error, const DriveStep& d,
                     const Inertias& inertias) const;
  // WriteLinearRows and WriteDriveRows of four joints at once, for WriteLaneRows, with the
  // joints' bodies and their bases.
  using Four = const DriveConstraint* const (&)[4];
  struct Bodies {
    const btRigidBody* a[4];
    const btRigidBody* b[4];
  };
  static void WriteLinearLanes(Four joints, const Bodies& bodies, const LaneMatrix& basisA, const LaneMatrix& basisB,
                               btScalar fps, btScalar erp, btScalar cfm, LaneRow* rows, int& row);
  static void WriteDriveLanes(Four joints, const Bodies& bodies, const LaneMatrix& basisA, const LaneMatrix& basisB,
                              btScalar fps, btScalar cfm, LaneRow* rows, int& row);

  // What getInfo2 reads, first and together: a step then touches as few of the joint's
  // cache lines as it can.
  btTransform frameInA_;
  btTransform frameInB_;
  btQuaternion jointToB_;       // J
  btQuaternion targetInA_;      // R0 · J · target⁻¹: B's target joint frame in A
  Drive xDrive_;
  Drive yzDrive_;
  LinearMotions linear_;
  bool aIsWorld_;  // A is btTypedConstraint::getFixedBody()
  bool hasAngularLimits_ = false;
  // Which drive rows there are: the drive is active and its axis not locked.
  bool twistDrive_ = false;
  bool swingYDrive_ = false;
  bool swingZDrive_ = false;
  int linearRowCount_ = 0;
  int rowCount_ = 0;
  unsigned rowLayout_ = 0;  // the flags above, a bit each, and the locked linear axes

  // Read when a setting changes, and by the limit rows.
  btQuaternion startToJoint_;   // R0 · J
  btQuaternion startRotation_;  // R0
  btQuaternion target_ = btQuaternion::getIdentity();
  AngularLimits limits_;
};

}  // namespace tumble
