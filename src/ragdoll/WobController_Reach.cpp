// Torso bend and arm reach by the vertical look axis.
#include "platform/input/Input.h"
#include "ragdoll/WobController.h"

namespace tumble {

namespace {

// The upper arm's target while reaching, a = MouseYAxisArms; x and z mirror between the sides.
Quaternion ReachPose(bool right, float a) {
  if (right) return Quaternion(a + 0.58f, -0.88f - a, 0.8f, 1.0f);
  return Quaternion(-0.58f - a, -0.88f - a, -0.8f, 1.0f);
}

}  // namespace

// Inside [-bound, bound] the value moves by the increment, and may leave the range for
// one frame; outside it is put back on the bound and moves no further that frame.
float WobController::Bounded(float value, float bound, float increment) {
  if (value >= -bound && value <= bound) return value + increment;
  return value > bound ? bound : -bound;
}

void WobController::PlayerReach() {
  MouseYAxisBody = Bounded(MouseYAxisBody, 0.9f, Input::GetAxis("Mouse Y") / reachSensitivity);
  SetTarget(kBody, Quaternion(MouseYAxisBody, 0.0f, 0.0f, 1.0f));
  PlayerReachSide(LeftArm());
  PlayerReachSide(RightArm());
}

// Reach held, then reach released, on one side.
void WobController::PlayerReachSide(const ArmSide& arm) {
  if (Input::GetAxisRaw(arm.reachAxis) != 0.0f && !arm.punching) {
    if (!arm.reachAxisUsed) {
      ApplyArmDrive(arm, ReachStiffness);
      ApplyDrive(kBody, CoreStiffness);
      arm.reachAxisUsed = true;
    }
    MouseYAxisArms = Bounded(MouseYAxisArms, 1.2f, Input::GetAxis("Mouse Y") / reachSensitivity);
    SetTarget(arm.upperArm, ReachPose(arm.side == Side::Right, MouseYAxisArms));
  }
  if (Input::GetAxisRaw(arm.reachAxis) == 0.0f && !arm.punching && arm.reachAxisUsed) {
    if (balanced) {
      ApplyArmDrive(arm, PoseOn);
      ApplyDrive(kBody, PoseOn);
    } else {
      ApplyArmDrive(arm, DriveOff);
    }
    ResetPose = true;
    arm.reachAxisUsed = false;
  }
}

}  // namespace tumble
