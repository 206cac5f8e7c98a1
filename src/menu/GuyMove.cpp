/*
 * Turns input into motion in FixedUpdate: Move shifts the body, calls Rotating and spends a
 * waiting jump, then Animating sets the run flag. Update follows the frame's physics steps and
 * closes the jump bookkeeping that NoteJumpPress shares with them.
 */
#include "menu/GuyMove.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void GuyMove::Awake() {
  anim = GetComponent<Animator>();
  rb = GetComponent<Rigidbody>();
}

void GuyMove::NoteJumpPress() {
  // GetButtonDown stays true for the whole frame. If a frame has two steps, the first records the
  // press and Move spends it; the flag stops the second from recording it again.
  if (!Input::GetButtonDown("Jump") || pressTakenThisFrame) return;
  pressTakenThisFrame = true;
  jumpPressed = true;
}

// After the frame's physics steps: a press no step took waits for the next frame's.
void GuyMove::Update() {
  // Must come before the flag is cleared, or a press a step has already taken would be recorded a
  // second time.
  NoteJumpPress();
  pressTakenThisFrame = false;
}

void GuyMove::FixedUpdate() {
  const float hor = Input::GetAxisRaw("Horizontal");
  const float ver = Input::GetAxisRaw("Vertical");
  NoteJumpPress();
  Move(hor, ver);
  Animating(hor, ver);
}

void GuyMove::Move(float hor, float ver) {
  // Any input, diagonal or half deflected, runs at full speed.
  movement = Vector3(hor, 0.0f, ver).normalized() * speedGuy * Time::deltaTime;
  rb->MovePosition(transform().position() + movement);
  // Without input there is no direction to look in, so the character keeps its last facing.
  if (hor != 0.0f || ver != 0.0f) Rotating(hor, ver);
  const bool jump = jumpPressed;
  // Cleared even when not grounded: a press in mid-air is dropped, not saved for the landing.
  jumpPressed = false;
  if (jump && grounded) {
    rb->AddForce(transform().up() * kJumpForce, ForceMode::Force);
    grounded = false;
    anim->SetTrigger("jump");
  }
}

void GuyMove::Rotating(float lh, float lv) {
  const Quaternion target = Quaternion::LookRotation(Vector3(lh, 0.0f, lv), Vector3::Up());
  const Quaternion current = rb->rotation();
  // Covers a share of the remaining angle, so the turn slows as it nears the target: at 15 and a
  // 0.02 s step, 0.3 of it per step.
  rb->MoveRotation(Quaternion::Lerp(current, target, turnSmootGuy * Time::deltaTime));
}

void GuyMove::Animating(float lh, float lv) { anim->SetBool("run", lh != 0.0f || lv != 0.0f); }

// Any body counts, a wall as much as the floor.
void GuyMove::OnCollisionEnter(const Collision&) { grounded = true; }

void GuyMove::Reflect(TypeBuilder<GuyMove>& t) {
  t.Field("speedGuy", &GuyMove::speedGuy)
      .Field("turnSmootGuy", &GuyMove::turnSmootGuy)
      .State("movement", &GuyMove::movement)
      .State("anim", &GuyMove::anim)
      .State("rb", &GuyMove::rb)
      .State("grounded", &GuyMove::grounded)
      .State("jumpPressed", &GuyMove::jumpPressed)
      .State("pressTakenThisFrame", &GuyMove::pressTakenThisFrame);
}

}  // namespace tumble
