// Two-beat punches: wind up on press, strike on release, arm back to rest 0.3 s later.
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "ragdoll/WobController.h"

namespace tumble {

namespace {

// Targets as (x, y, z, w), written in this order. The left poses mirror the right ones in x
// (and, for the wind-up lower arm, in z).
struct PunchPose {
  Quaternion body;
  Quaternion upperArm;
  Quaternion lowerArm;
};

constexpr PunchPose kRightWindUp{{-0.15f, -0.15f, 0.0f, 1.0f}, {-0.62f, -0.51f, 0.02f, 1.0f}, {1.31f, 0.5f, -0.5f, 1.0f}};
constexpr PunchPose kRightRelease{{-0.15f, 0.15f, 0.0f, 1.0f}, {0.74f, 0.04f, 0.0f, 1.0f}, {0.2f, 0.0f, 0.0f, 1.0f}};
constexpr PunchPose kLeftWindUp{{-0.15f, 0.15f, 0.0f, 1.0f}, {0.62f, -0.51f, 0.02f, 1.0f}, {-1.31f, 0.5f, 0.5f, 1.0f}};
constexpr PunchPose kLeftRelease{{-0.15f, -0.15f, 0.0f, 1.0f}, {-0.74f, 0.04f, 0.0f, 1.0f}, {-0.2f, 0.0f, 0.0f, 1.0f}};

}  // namespace

// The torso twist of the punch is written too, before the arm targets, although the
// reach pass rewrites the body target later in the same frame: it keeps the poses whole
// should the pass order ever change.
void WobController::PlayerPunch() {
  PlayerPunchSide(RightArm());
  PlayerPunchSide(LeftArm());
}

// Wind-up, then release (also in the frame of the wind-up), on one side.
void WobController::PlayerPunchSide(const ArmSide& arm) {
  const bool right = arm.side == Side::Right;
  const auto write = [&](const PunchPose& pose) {
    SetTarget(kBody, pose.body);
    SetTarget(arm.upperArm, pose.upperArm);
    SetTarget(arm.lowerArm, pose.lowerArm);
  };
  if (!arm.punching && Input::GetAxisRaw(arm.punchAxis) != 0.0f) {
    arm.punching = true;
    write(right ? kRightWindUp : kLeftWindUp);
  }
  if (arm.punching && Input::GetAxisRaw(arm.punchAxis) == 0.0f) {
    arm.punching = false;
    write(right ? kRightRelease : kLeftRelease);
    arm.hand->AddForce(PartObject(kRoot).transform().forward() * punchForce, ForceMode::Impulse);
    PartBody(kBody).AddForce(PartObject(kRoot).transform().forward() * punchForce, ForceMode::Impulse);
    StartTask((this->*arm.resetAfterPunch)());
  }
}

Task WobController::ResetRightArmAfterPunch() { return ResetArmAfterPunch(RightArm()); }

Task WobController::ResetLeftArmAfterPunch() { return ResetArmAfterPunch(LeftArm()); }

Task WobController::ResetArmAfterPunch(ArmSide arm) {
  co_await Seconds(0.3f);
  if (Input::GetAxisRaw(arm.punchAxis) == 0.0f) {
    SetTarget(arm.upperArm, arm.upperArmTarget);
    SetTarget(arm.lowerArm, arm.lowerArmTarget);
  }
}

}  // namespace tumble
