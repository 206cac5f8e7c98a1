// Ground check, going limp, getting up and the pose reset.
#include "platform/core/LayerMask.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "ragdoll/WobController.h"

namespace tumble {

void WobController::GroundCheck() {
  Transform& root = PartObject(kRoot).transform();
  const int groundMask = LayerMask::GetMask({"Ground"});
  const bool ground = Physics::Raycast(root.position(), -root.up(), balanceHeight, groundMask);

  if (ground && !inAir && !isJumping && !reachRightAxisUsed && !reachLeftAxisUsed) {
    if (!balanced && PartBody(kRoot).velocity().magnitude() < 1.0f && autoGetUpWhenPossible) balanced = true;
  } else if (!ground) {
    balanced = false;
  }

  if (balanced && isRagdoll) {
    DeactivateRagdoll();
  } else if (!balanced && !isRagdoll) {
    ActivateRagdoll();
  }
}

void WobController::DeactivateRagdoll() {
  isRagdoll = false;
  balanced = true;
  ApplyDrive(kRoot, BalanceOn);
  ApplyDrive(kHead, PoseOn);
  if (!reachRightAxisUsed) {
    ApplyDrive(kUpperRightArm, PoseOn);
    ApplyDrive(kLowerRightArm, PoseOn);
  }
  if (!reachLeftAxisUsed) {
    ApplyDrive(kUpperLeftArm, PoseOn);
    ApplyDrive(kLowerLeftArm, PoseOn);
  }
  for (int i = kUpperRightLeg; i <= kLeftFoot; ++i) ApplyDrive(i, PoseOn);
  ResetPose = true;
}

void WobController::ActivateRagdoll() {
  isRagdoll = true;
  balanced = false;
  ApplyDrive(kRoot, DriveOff);
  ApplyDrive(kHead, DriveOff);
  if (!reachRightAxisUsed) {
    ApplyDrive(kUpperRightArm, DriveOff);
    ApplyDrive(kLowerRightArm, DriveOff);
  }
  if (!reachLeftAxisUsed) {
    ApplyDrive(kUpperLeftArm, DriveOff);
    ApplyDrive(kLowerLeftArm, DriveOff);
  }
  for (int i = kUpperRightLeg; i <= kLeftFoot; ++i) ApplyDrive(i, DriveOff);
}

void WobController::ResetPlayerPose() {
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
