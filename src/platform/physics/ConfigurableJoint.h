#pragma once

#include "platform/core/Quaternion.h"
#include "platform/physics/JointDrive.h"
#include "platform/physics/Joint.h"

namespace tumble {

// A joint with per-axis freedom and an angular drive, the active ragdoll's muscle.
//
// anchor, axis (joint X) and secondaryAxis (joint Y) are in this object's local space.
// Angles are measured from the pose the bodies had when the joint was made: twist about
// joint X, swing about joint Y and Z. The drives pull this body's rotation relative to the
// connected body towards R0 · J · normalise(targetRotation)⁻¹ · J⁻¹ (R0 the relative rotation
// at creation, J the joint frame), so an identity target holds the starting pose. The X drive
// acts on the twist, the YZ drive on the swing; stiff springs stay stable at the fixed step.
//
// targetRotation, the drives and the limits are plain fields: game code writes them every step
// and reads back exactly what it wrote (an unnormalised target too); the physics passes changes
// on before the next step, normalising the target and taking a zero quaternion as identity.
class ConfigurableJoint : public Joint {
 public:
  Vector3 anchor;
  Vector3 axis{1, 0, 0};
  Vector3 secondaryAxis{0, 1, 0};
  // Linear axes are Locked or Free (Limited counts as Locked).
  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
  // Degrees; Y and Z limits are symmetric.
  float lowAngularXLimit = 0.0f;
  float highAngularXLimit = 0.0f;
  float angularYLimit = 0.0f;
  float angularZLimit = 0.0f;
  Quaternion targetRotation;  // in joint space
  JointDrive angularXDrive;
  JointDrive angularYZDrive;

  static void Reflect(TypeBuilder<ConfigurableJoint>& t);

 protected:
  Layout Describe() const override;
  void PassValues(DriveConstraint& constraint) override;
  void ForgetPassed() override { passedValid_ = false; }

 private:
  // The fields that decide which rows the constraint has.
  struct Freedom {
    std::array<ConfigurableJointMotion, 6> motions;
    std::array<float, 4> limits;
    bool operator==(const Freedom&) const = default;
  };
  Freedom CurrentFreedom() const;

  // What the constraint was last given: game code rewrites the fields every step, mostly with
  // the same values, and only changes need passing on.
  bool passedValid_ = false;
  Quaternion passedTarget_;
  JointDrive passedX_;
  JointDrive passedYZ_;
  Freedom passedFreedom_{};
};

}  // namespace tumble
