/*
 * Passes a joint's plain fields on to its DriveConstraint. Describe packs the geometry and limits
 * into a layout, while PassValues compares targets, drives and freedom with the copies it last
 * passed and calls a setter just for those that differ. ForgetPassed clears the valid flag, which
 * makes the next PassValues send the target and drives again whatever the copies hold.
 */
#include "platform/physics/ConfigurableJoint.h"

#include "platform/physics/BulletMath.h"
#include "platform/physics/DriveConstraint.h"

namespace tumble {

void ConfigurableJoint::Reflect(TypeBuilder<ConfigurableJoint>& t) {
  ReflectCommon(t);
  t.Field("anchor", &ConfigurableJoint::anchor)
      .Field("axis", &ConfigurableJoint::axis)
      .Field("secondaryAxis", &ConfigurableJoint::secondaryAxis)
      .Group("Motion")
      .Field("xMotion", &ConfigurableJoint::xMotion)
      .Field("yMotion", &ConfigurableJoint::yMotion)
      .Field("zMotion", &ConfigurableJoint::zMotion)
      .Field("angularXMotion", &ConfigurableJoint::angularXMotion)
      .Field("angularYMotion", &ConfigurableJoint::angularYMotion)
      .Field("angularZMotion", &ConfigurableJoint::angularZMotion)
      .Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit)
      .Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit)
      .Field("angularYLimit", &ConfigurableJoint::angularYLimit)
      .Field("angularZLimit", &ConfigurableJoint::angularZLimit)
      .Group("Drive")
      .Field("targetRotation", &ConfigurableJoint::targetRotation)
      .Field("angularXDrive", &ConfigurableJoint::angularXDrive)
      .Field("angularYZDrive", &ConfigurableJoint::angularYZDrive);
}

Joint::Layout ConfigurableJoint::Describe() const {
  Layout l;
  l.anchor = anchor;
  l.axis = axis;
  l.secondaryAxis = secondaryAxis;
  l.linear = {xMotion, yMotion, zMotion};
  l.angular = {angularXMotion, angularYMotion, angularZMotion};
  l.lowTwistDegrees = lowAngularXLimit;
  l.highTwistDegrees = highAngularXLimit;
  l.swingYDegrees = angularYLimit;
  l.swingZDegrees = angularZLimit;
  return l;
}

// Takes in the motions and limits but not the anchor or axes, so moving an anchor alone does not
// make PassValues send a new layout. A NaN limit never equals itself and would send one on each
// call.
ConfigurableJoint::Freedom ConfigurableJoint::CurrentFreedom() const {
  return {{xMotion, yMotion, zMotion, angularXMotion, angularYMotion, angularZMotion},
          {lowAngularXLimit, highAngularXLimit, angularYLimit, angularZLimit}};
}

void ConfigurableJoint::PassValues(DriveConstraint& constraint) {
  // The copy holds the raw field, not the normalised target, so an unnormalised value written
  // again unchanged still counts as equal.
  if (!passedValid_ || !(targetRotation == passedTarget_)) {
    constraint.SetTargetRotation(ToBullet(targetRotation));
    passedTarget_ = targetRotation;
  }
  if (!passedValid_ || !(angularXDrive == passedX_)) {
    constraint.SetAngularXDrive(angularXDrive.positionSpring, angularXDrive.positionDamper, angularXDrive.maximumForce);
    passedX_ = angularXDrive;
  }
  if (!passedValid_ || !(angularYZDrive == passedYZ_)) {
    constraint.SetAngularYZDrive(angularYZDrive.positionSpring, angularYZDrive.positionDamper,
                                 angularYZDrive.maximumForce);
    passedYZ_ = angularYZDrive;
  }
  // Joint::Build passed the layout already. Nothing is written while nothing changed: the
  // joints' lines then stay clean and need not go back to memory.
  const Freedom freedom = CurrentFreedom();
  if (!(freedom == passedFreedom_)) {
    if (passedValid_) PassLayout(constraint, Describe());
    passedFreedom_ = freedom;
  }
  // Set last, because the tests above read it to tell a first pass from a later one.
  if (!passedValid_) passedValid_ = true;
}

}  // namespace tumble
