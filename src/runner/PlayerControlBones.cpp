/*
 * Puts a figure back where it stood at creation when it enters a trigger or ToStartPos is called.
 * Moving the root takes its child objects along, and zeroing the velocities stops the bodies from
 * carrying on their fall afterwards.
 */
#include "runner/PlayerControlBones.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void PlayerControlBones::Awake() { startPos = transform().position(); }

void PlayerControlBones::OnTriggerEnter(Collider&) { ToStartPos(); }

void PlayerControlBones::ToStartPos() {
  transform().SetPosition(startPos);
  // Only the velocities: a figure that was turning keeps turning.
  for (Rigidbody* body : gameObject().GetComponentsInChildren<Rigidbody>()) body->SetVelocity(Vector3::Zero());
  Debug::Log("ToStartPos");
}

void PlayerControlBones::Reflect(TypeBuilder<PlayerControlBones>& t) {
  t.State("startPos", &PlayerControlBones::startPos);
  t.Operation("ToStartPos", &PlayerControlBones::ToStartPos);
}

}  // namespace tumble
