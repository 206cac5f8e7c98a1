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

  WalkingSide(RightLeg(), dt);
  WalkingSide(LeftLeg(), dt);
}

// The idle legs of the two sides ease at different rates (8 and 17 per second on the right, 7
// and 18 on the left), as the gait defines them.
WobController::LegSide WobController::RightLeg() {
  return {StepRight, Step_R_timer, StepLeft, kRightFoot, kUpperRightLeg, kLowerRightLeg, kUpperLeftLeg,
          UpperRightLegTarget, LowerRightLegTarget, 8.0f, 17.0f};
}

WobController::LegSide WobController::LeftLeg() {
  return {StepLeft, Step_L_timer, StepRight, kLeftFoot, kUpperLeftLeg, kLowerLeftLeg, kUpperRightLeg,
          UpperLeftLegTarget, LowerLeftLegTarget, 7.0f, 18.0f};
}

// A step in progress, or the idle legs easing back to rest; both feet are pressed when idle.
void WobController::WalkingSide(const LegSide& leg, float dt) {
  if (leg.step) {
    leg.stepTimer += dt;
    PressFoot(leg.foot);
    StepOffsets(leg.upperLeg, leg.lowerLeg, leg.otherUpperLeg);
    if (leg.stepTimer > StepDuration) {
      leg.stepTimer = 0.0f;
      leg.step = false;
      if (WalkForward || WalkBackward) leg.nextStep = true;
    }
  } else {
    SetTarget(leg.upperLeg, Quaternion::Lerp(Target(leg.upperLeg), leg.upperLegTarget, leg.upperLegEase * dt));
    SetTarget(leg.lowerLeg, Quaternion::Lerp(Target(leg.lowerLeg), leg.lowerLegTarget, leg.lowerLegEase * dt));
    PressFoot(kRightFoot);
    PressFoot(kLeftFoot);
  }
}

}  // namespace tumble
