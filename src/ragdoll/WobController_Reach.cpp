// Torso bend and arm reach by the vertical look axis.
#include "platform/input/Input.h"
#include "ragdoll/WobController.h"

namespace tumble {

// Inside [-bound, bound] the value moves by the increment, and may leave the range for
// one frame; outside it is put back on the bound and moves no further that frame.
float WobController::Bounded(float value, float bound, float increment) {
  if (value >= -bound && value <= bound) return value + increment;
  return value > bound ? bound : -bound;
}

void WobController::PlayerReach() {
  MouseYAxisBody = Bounded(MouseYAxisBody, 0.9f, Input::GetAxis("Mouse Y") / reachSensitivity);
  SetTarget(kBody, Quaternion(MouseYAxisBody, 0.0f, 0.0f, 1.0f));

  if (Input::GetAxisRaw(reachLeft) != 0.0f && !punchingLeft) {
    if (!reachLeftAxisUsed) {
      ApplyDrive(kUpperLeftArm, ReachStiffness);
      ApplyDrive(kLowerLeftArm, ReachStiffness);
      ApplyDrive(kBody, CoreStiffness);
      reachLeftAxisUsed = true;
    }
    MouseYAxisArms = Bounded(MouseYAxisArms, 1.2f, Input::GetAxis("Mouse Y") / reachSensitivity);
    const float a = MouseYAxisArms;
    SetTarget(kUpperLeftArm, Quaternion(-0.58f - a, -0.88f - a, -0.8f, 1.0f));
  }
  if (Input::GetAxisRaw(reachLeft) == 0.0f && !punchingLeft && reachLeftAxisUsed) {
    if (balanced) {
      ApplyDrive(kUpperLeftArm, PoseOn);
      ApplyDrive(kLowerLeftArm, PoseOn);
      ApplyDrive(kBody, PoseOn);
    } else {
      ApplyDrive(kUpperLeftArm, DriveOff);
      ApplyDrive(kLowerLeftArm, DriveOff);
    }
    ResetPose = true;
    reachLeftAxisUsed = false;
  }

  if (Input::GetAxisRaw(reachRight) != 0.0f && !punchingRight) {
    if (!reachRightAxisUsed) {
      ApplyDrive(kUpperRightArm, ReachStiffness);
      ApplyDrive(kLowerRightArm, ReachStiffness);
      ApplyDrive(kBody, CoreStiffness);
      reachRightAxisUsed = true;
    }
    MouseYAxisArms = Bounded(MouseYAxisArms, 1.2f, Input::GetAxis("Mouse Y") / reachSensitivity);
    const float a = MouseYAxisArms;
    SetTarget(kUpperRightArm, Quaternion(a + 0.58f, -0.88f - a, 0.8f, 1.0f));
  }
  if (Input::GetAxisRaw(reachRight) == 0.0f && !punchingRight && reachRightAxisUsed) {
    if (balanced) {
      ApplyDrive(kUpperRightArm, PoseOn);
      ApplyDrive(kLowerRightArm, PoseOn);
      ApplyDrive(kBody, PoseOn);
    } else {
      ApplyDrive(kUpperRightArm, DriveOff);
      ApplyDrive(kLowerRightArm, DriveOff);
    }
    ResetPose = true;
    reachRightAxisUsed = false;
  }
}

}  // namespace tumble
