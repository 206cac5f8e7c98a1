// Ground check, going limp, getting up and the pose reset.
#include "platform/core/LayerMask.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "ragdoll/WobController.h"

namespace tumble {

// The ray follows the root's own down axis, so a root tipped far enough misses the ground and the
// character goes limp. A hit while jumping, airborne or reaching leaves balanced as it was.
void WobController::GroundCheck() {
  Transform& root = PartObject(kRoot).transform();
  const int groundMask = LayerMask::GetMask({"Ground"});
  const bool ground = Physics::Raycast(root.position(), -root.up(), balanceHeight, groundMask);

  if (ground && !inAir && !isJumping && !reachRightAxisUsed && !reachLeftAxisUsed) {
    if (!balanced && PartBody(kRoot).velocity().magnitude() < 1.0f && autoGetUpWhenPossible) balanced = true;
  } else if (!ground) {
    balanced = false;
  }

  // Drives change only when the two flags disagree. Both calls set both flags, so the next pass
  // finds nothing to do.
  if (balanced && isRagdoll) {
    DeactivateRagdoll();
  } else if (!balanced && !isRagdoll) {
    ActivateRagdoll();
  }
}

// Also called on a jump press while limp. ResetPose is only a request here, which ResetPlayerPose
// carries out.
void WobController::DeactivateRagdoll() {
  isRagdoll = false;
  balanced = true;
  ApplyBalanceDrives(BalanceOn, PoseOn);
  ResetPose = true;
}

void WobController::ActivateRagdoll() {
  isRagdoll = true;
  balanced = false;
  ApplyBalanceDrives(DriveOff, DriveOff);
}

// Root, head, the arms that are not reaching (right first), then legs and feet; the body part
// is left alone.
void WobController::ApplyBalanceDrives(const JointDrive& root, const JointDrive& limbs) {
  ApplyDrive(kRoot, root);
  ApplyDrive(kHead, limbs);
  const ArmSide right = RightArm();
  const ArmSide left = LeftArm();
  // A reaching arm keeps its reach drive; PlayerReachSide picks the drive that suits balanced when
  // the reach ends.
  if (!right.reachAxisUsed) ApplyArmDrive(right, limbs);
  if (!left.reachAxisUsed) ApplyArmDrive(left, limbs);
  ApplyLegDrives(limbs);
}

void WobController::ApplyLegDrives(const JointDrive& drive) const {
  // Needs the leg and foot indices to stay consecutive.
  for (int i = kUpperRightLeg; i <= kLeftFoot; ++i) ApplyDrive(i, drive);
}

void WobController::ResetPlayerPose() {
  // During a jump the request stays pending instead of being dropped.
  if (!ResetPose || jumping) return;
  SetTarget(kBody, BodyTarget);
  SetTarget(kUpperRightArm, UpperRightArmTarget);
  SetTarget(kLowerRightArm, LowerRightArmTarget);
  SetTarget(kUpperLeftArm, UpperLeftArmTarget);
  SetTarget(kLowerLeftArm, LowerLeftArmTarget);
  MouseYAxisArms = 0.0f;
  ResetPose = false;
}

}  // namespace tumble
