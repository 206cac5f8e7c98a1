// The procedural gait: alternating steps of fixed duration, leg offsets per physics step,
// idle legs easing back to rest, and the feet pressed down.
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "ragdoll/WobController.h"

namespace tumble {

void WobController::AddTargetX(int index, float d) const {
  const Quaternion q = Target(index);
  SetTarget(index, Quaternion(q.x + d, q.y, q.z, q.w));
}

void WobController::PressFoot(int index) const {
  PartBody(index).AddForce(Vector3(0.0f, -FeetMountForce * Time::deltaTime, 0.0f), ForceMode::Impulse);
}

// The offsets of one step for the stepping upper and lower leg and the other upper leg,
// forward then backward when both walk flags are set; evaluated as the gait defines them.
void WobController::StepOffsets(int upper, int lower, int other) const {
  const float h = StepHeight;
  if (WalkForward) {
    AddTargetX(upper, h * 0.09f);
    AddTargetX(lower, (h * -0.09f) * 2.0f);
    AddTargetX(other, (h * -0.12f) * 0.5f);
  }
  if (WalkBackward) {
    AddTargetX(upper, h * -0.0f);
    AddTargetX(lower, (h * -0.07f) * 2.0f);
    AddTargetX(other, (h * 0.02f) * 0.5f);
  }
}

void WobController::Walking() {
  if (inAir) return;
  const float dt = Time::fixedDeltaTime;

  const float r = PartObject(kRightFoot).transform().position().z;
  const float l = PartObject(kLeftFoot).transform().position().z;
  if (WalkForward) {
    if (r < l && !StepLeft && !Alert_Leg_Right) StepRight = Alert_Leg_Right = Alert_Leg_Left = true;
    if (r > l && !StepRight && !Alert_Leg_Left) StepLeft = Alert_Leg_Right = Alert_Leg_Left = true;
  }
  if (WalkBackward) {
    if (r > l && !StepLeft && !Alert_Leg_Right) StepRight = Alert_Leg_Right = Alert_Leg_Left = true;
    if (r < l && !StepRight && !Alert_Leg_Left) StepLeft = Alert_Leg_Right = Alert_Leg_Left = true;
  }

  if (StepRight) {
    Step_R_timer += dt;
    PressFoot(kRightFoot);
    StepOffsets(kUpperRightLeg, kLowerRightLeg, kUpperLeftLeg);
    if (Step_R_timer > StepDuration) {
      Step_R_timer = 0.0f;
      StepRight = false;
      if (WalkForward || WalkBackward) StepLeft = true;
    }
  } else {
    SetTarget(kUpperRightLeg, Quaternion::Lerp(Target(kUpperRightLeg), UpperRightLegTarget, 8.0f * dt));
    SetTarget(kLowerRightLeg, Quaternion::Lerp(Target(kLowerRightLeg), LowerRightLegTarget, 17.0f * dt));
    PressFoot(kRightFoot);
    PressFoot(kLeftFoot);
  }

  if (StepLeft) {
    Step_L_timer += dt;
    PressFoot(kLeftFoot);
    StepOffsets(kUpperLeftLeg, kLowerLeftLeg, kUpperRightLeg);
    if (Step_L_timer > StepDuration) {
      Step_L_timer = 0.0f;
      StepLeft = false;
      if (WalkForward || WalkBackward) StepRight = true;
    }
  } else {
    SetTarget(kUpperLeftLeg, Quaternion::Lerp(Target(kUpperLeftLeg), UpperLeftLegTarget, 7.0f * dt));
    SetTarget(kLowerLeftLeg, Quaternion::Lerp(Target(kLowerLeftLeg), LowerLeftLegTarget, 18.0f * dt));
    PressFoot(kRightFoot);
    PressFoot(kLeftFoot);
  }
}

}  // namespace tumble
