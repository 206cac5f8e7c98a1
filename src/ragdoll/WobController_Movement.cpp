// Input-driven locomotion: velocity and walk flags, turning, jumping and getting up,
// landing, and the hop task of a character without input.
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "ragdoll/WobController.h"

namespace tumble {

void WobController::PlayerMovement() {
  Rigidbody& rootBody = PartBody(kRoot);
  if (forwardIsCameraDirection) {
    const float h = Input::GetAxisRaw(leftRight);
    const float v = Input::GetAxisRaw(forwardBackward);
    Direction = PartObject(kRoot).transform().rotation() * Vector3(h, 0.0f, v);
    // A tilted root would otherwise turn input into vertical speed.
    Direction.y = 0.0f;
    const Vector3 u = rootBody.velocity();
    const Vector3 target = Direction * moveSpeed + Vector3(0.0f, u.y, 0.0f);
    // Each call closes 80% of the gap: from 0 towards 5 it gives 4, then 4.8. The target carries
    // the current y, so falling and jumping are unaffected.
    rootBody.SetVelocity(u + (target - u) * 0.8f);

    // Sideways input starts the walk even off balance, forward or backward input only when
    // balanced. Forward input alone while unbalanced enters neither branch and leaves the flags
    // alone.
    if (Input::GetAxisRaw(leftRight) != 0.0f || (Input::GetAxisRaw(forwardBackward) != 0.0f && balanced)) {
      if (!WalkForward && !moveAxisUsed) {
        WalkForward = true;
        moveAxisUsed = true;
        isKeyDown = true;
      }
    } else if (Input::GetAxisRaw(leftRight) == 0.0f && Input::GetAxisRaw(forwardBackward) == 0.0f) {
      if (WalkForward && moveAxisUsed) {
        WalkForward = false;
        isKeyDown = false;
        moveAxisUsed = false;
      }
    }
    return;
  }

  const float v = Input::GetAxisRaw(forwardBackward);
  // Without input the velocity is not written, so the body keeps its momentum.
  if (v != 0.0f) {
    Vector3 velocity = rootBody.transform().forward() * (v * moveSpeed);
    velocity.y = rootBody.velocity().y;
    rootBody.SetVelocity(velocity);
  }
  if (Input::GetAxisRaw(forwardBackward) > 0.0f) {
    // moveAxisUsed makes this run once per press, not on each call while the axis is held.
    if (!WalkForward && !moveAxisUsed) {
      WalkForward = true;
      WalkBackward = false;
      isKeyDown = true;
      moveAxisUsed = true;
      // A limp character gets stiff legs for as long as it is steered; the release branch below
      // slackens them again.
      if (isRagdoll) ApplyLegDrives(PoseOn);
    }
  } else if (Input::GetAxisRaw(forwardBackward) < 0.0f) {
    if (!WalkBackward && !moveAxisUsed) {
      WalkForward = false;
      WalkBackward = true;
      isKeyDown = true;
      moveAxisUsed = true;
      if (isRagdoll) ApplyLegDrives(PoseOn);
    }
  } else if (WalkForward || (WalkBackward && moveAxisUsed)) {
    WalkForward = false;
    WalkBackward = false;
    isKeyDown = false;
    moveAxisUsed = false;
    if (isRagdoll) ApplyLegDrives(DriveOff);
  }
}

// Steers through the root joint's target, leaving it to the joint to turn the body. The camera's
// pitch is dropped, so looking up or down does not tilt the character.
void WobController::PlayerRotation() {
  ConfigurableJoint& rootJoint = Joint(kRoot);
  if (forwardIsCameraDirection) {
    const Vector3 f = cam->transform().forward();
    const Quaternion look = Quaternion::LookRotation(Vector3(f.x, 0.0f, f.z), Vector3::Up());
    rootJoint.targetRotation =
        Quaternion::Slerp(rootJoint.targetRotation, Quaternion::Inverse(look), Time::deltaTime * turnSpeed);
    return;
  }

  const float h = Input::GetAxisRaw(leftRight);
  if (h != 0.0f) {
    const Quaternion q = rootJoint.targetRotation;
    const Quaternion turned(q.x, q.y - h * turnSpeed, q.z, q.w);
    // Only a fraction of the turn is applied per call: with a 0.02 s step, 0.02 * 6 = 12%.
    rootJoint.targetRotation = Quaternion::Lerp(q, turned, Time::fixedDeltaTime * 6.0f);
  }
  const Quaternion q = rootJoint.targetRotation;
  // y is a quaternion component, not an angle. Near either end it stands for about half a turn, so
  // swapping the sign, as from -0.99 to 0.98, lets turning go on in the same direction.
  if (q.y < -0.98f) {
    rootJoint.targetRotation = Quaternion(q.x, 0.98f, q.z, q.w);
  } else if (q.y > 0.98f) {
    rootJoint.targetRotation = Quaternion(q.x, -0.98f, q.z, q.w);
  }
}

// One press gives one action: getting up when off balance, otherwise a jump if not airborne.
// Holding the axis does not repeat it, because jumpAxisUsed clears only on release.
void WobController::PlayerGetUpJumping() {
  if (Input::GetAxis(jump) > 0.0f) {
    if (!jumpAxisUsed) {
      if (!balanced) {
        DeactivateRagdoll();
      } else if (!inAir) {
        jumping = true;
      }
    }
    jumpAxisUsed = true;
  } else {
    jumpAxisUsed = false;
  }

  // The upward speed is renewed on each call until the timer passes 0.2 s. Only the y part of the
  // root's up axis counts, so a leaning body jumps lower.
  if (jumping) {
    isJumping = true;
    Rigidbody& rootBody = PartBody(kRoot);
    const Vector3 u = rootBody.velocity();
    rootBody.SetVelocity(Vector3(u.x, (rootBody.transform().up() * jumpForce).y, u.z));
  }
  if (isJumping) {
    timer += Time::fixedDeltaTime;
    if (timer > 0.2f) {
      timer = 0.0f;
      jumping = false;
      isJumping = false;
      // Set only once the push is over; from here Walking pauses and a new jump is refused until
      // PlayerLanded.
      inAir = true;
    }
  }
}

void WobController::PlayerLanded() {
  // Contact during the push does not count as landing.
  if (inAir && !isJumping && !jumping) {
    inAir = false;
    ResetPose = true;
  }
}

Task WobController::JumpNpc() {
  // The loop has no exit of its own, so it hops every 0.2 s until the task is ended from outside.
  while (true) {
    Rigidbody& rootBody = PartBody(kRoot);
    const Vector3 u = rootBody.velocity();
    rootBody.SetVelocity(Vector3(u.x, (rootBody.transform().up() * jumpForce).y, u.z));
    co_await Seconds(0.2f);
  }
}

}  // namespace tumble
