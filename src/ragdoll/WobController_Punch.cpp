// Two-beat punches: wind up on press, strike on release, arm back to rest 0.3 s later.
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "ragdoll/WobController.h"

namespace tumble {

// The torso twist of the punch is written too, before the arm targets, although the
// reach pass rewrites the body target later in the same frame: it keeps the poses whole
// should the pass order ever change.
void WobController::PlayerPunch() {
  if (!punchingRight && Input::GetAxisRaw(punchRight) != 0.0f) {
    punchingRight = true;
    SetTarget(kBody, Quaternion(-0.15f, -0.15f, 0.0f, 1.0f));
    SetTarget(kUpperRightArm, Quaternion(-0.62f, -0.51f, 0.02f, 1.0f));
    SetTarget(kLowerRightArm, Quaternion(1.31f, 0.5f, -0.5f, 1.0f));
  }
  if (punchingRight && Input::GetAxisRaw(punchRight) == 0.0f) {
    punchingRight = false;
    SetTarget(kBody, Quaternion(-0.15f, 0.15f, 0.0f, 1.0f));
    SetTarget(kUpperRightArm, Quaternion(0.74f, 0.04f, 0.0f, 1.0f));
    SetTarget(kLowerRightArm, Quaternion(0.2f, 0.0f, 0.0f, 1.0f));
    RightHand->AddForce(PartObject(kRoot).transform().forward() * punchForce, ForceMode::Impulse);
    PartBody(kBody).AddForce(PartObject(kRoot).transform().forward() * punchForce, ForceMode::Impulse);
    StartTask(ResetRightArmAfterPunch());
  }

  if (!punchingLeft && Input::GetAxisRaw(punchLeft) != 0.0f) {
    punchingLeft = true;
    SetTarget(kBody, Quaternion(-0.15f, 0.15f, 0.0f, 1.0f));
    SetTarget(kUpperLeftArm, Quaternion(0.62f, -0.51f, 0.02f, 1.0f));
    SetTarget(kLowerLeftArm, Quaternion(-1.31f, 0.5f, 0.5f, 1.0f));
  }
  if (punchingLeft && Input::GetAxisRaw(punchLeft) == 0.0f) {
    punchingLeft = false;
    SetTarget(kBody, Quaternion(-0.15f, -0.15f, 0.0f, 1.0f));
    SetTarget(kUpperLeftArm, Quaternion(-0.74f, 0.04f, 0.0f, 1.0f));
    SetTarget(kLowerLeftArm, Quaternion(-0.2f, 0.0f, 0.0f, 1.0f));
    LeftHand->AddForce(PartObject(kRoot).transform().forward() * punchForce, ForceMode::Impulse);
    PartBody(kBody).AddForce(PartObject(kRoot).transform().forward() * punchForce, ForceMode::Impulse);
    StartTask(ResetLeftArmAfterPunch());
  }
}

Task WobController::ResetRightArmAfterPunch() {
  co_await Seconds(0.3f);
  if (Input::GetAxisRaw(punchRight) == 0.0f) {
    SetTarget(kUpperRightArm, UpperRightArmTarget);
    SetTarget(kLowerRightArm, LowerRightArmTarget);
  }
}

Task WobController::ResetLeftArmAfterPunch() {
  co_await Seconds(0.3f);
  if (Input::GetAxisRaw(punchLeft) == 0.0f) {
    SetTarget(kUpperLeftArm, UpperLeftArmTarget);
    SetTarget(kLowerLeftArm, LowerLeftArmTarget);
  }
}

}  // namespace tumble
