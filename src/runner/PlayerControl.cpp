/*
 * Holds the runner's body still at the start of a run, releases it after a wait, and keeps a
 * ground flag from collision events. StartSessionGame opens the cycle and schedules StartRunning,
 * which reverses its kinematic and animation settings.
 */
#include "runner/PlayerControl.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

namespace {

constexpr float kStartWait = 4.0f;

}  // namespace

void PlayerControl::Awake() {
  // The animator may sit on the runner's model, below the body.
  animator = gameObject().GetComponentInChildren<Animator>(true);
  rigidBody = GetComponent<Rigidbody>();
}

void PlayerControl::OnCollisionEnter(const Collision&) { isAtEarth = true; }

void PlayerControl::OnCollisionExit(const Collision&) {
  isAtEarth = false;
  animator->SetTrigger("jump");
}

void PlayerControl::StartSessionGame() {
  isAtEarth = true;
  animator->SetBool("run", false);
  // A kinematic body ignores gravity and forces, so nothing pushes the runner during the wait.
  rigidBody->isKinematic = true;
  Invoke("StartRunning", kStartWait);
}

void PlayerControl::StartRunning() {
  rigidBody->isKinematic = false;
  animator->SetBool("run", true);
}

void PlayerControl::Reflect(TypeBuilder<PlayerControl>& t) {
  t.State("isAtEarth", &PlayerControl::isAtEarth)
      .State("animator", &PlayerControl::animator)
      .State("rigidBody", &PlayerControl::rigidBody);
  t.Operation("StartSessionGame", &PlayerControl::StartSessionGame).Operation("StartRunning", &PlayerControl::StartRunning);
}

}  // namespace tumble
