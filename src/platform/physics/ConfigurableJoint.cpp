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

ConfigurableJoint::Freedom ConfigurableJoint::CurrentFreedom() const {
  return {{xMotion, yMotion, zMotion, angularXMotion, angularYMotion, angularZMotion},
          {lowAngularXLimit, highAngularXLimit, angularYLimit, angularZLimit}};
}

void ConfigurableJoint::PassValues(DriveConstraint& constraint) {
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
  // Field by field, as Freedom's == compares them, without building the struct first.
  const Freedom& p = passedFreedom_;
  const bool freedomPassed = xMotion == p.motions[0] && yMotion == p.motions[1] && zMotion == p.motions[2] &&
                             angularXMotion == p.motions[3] && angularYMotion == p.motions[4] &&
                             angularZMotion == p.motions[5] && lowAngularXLimit == p.limits[0] &&
                             highAngularXLimit == p.limits[1] && angularYLimit == p.limits[2] &&
                             angularZLimit == p.limits[3];
  if (!freedomPassed) {
    if (passedValid_) PassLayout(constraint, Describe());
    passedFreedom_ = CurrentFreedom();
  }
  if (!passedValid_) passedValid_ = true;
}

}  // namespace tumble
