/*
 * Sends a character back to resetPoint when something on its own layer enters the trigger.
 * OnTriggerEnter checks all the references it needs, then gathers the bodies under Wob_Player,
 * holds them kinematic while the transforms move, and releases them. The camera found in Awake
 * follows only on request.
 */
#include "arena/PlayerOutOfBounds.h"

#include "platform/core/Debug.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "ragdoll/WobController.h"

namespace tumble {

void PlayerOutOfBounds::Awake() { cam = Camera::main(); }

void PlayerOutOfBounds::OnTriggerEnter(Collider& other) {
  // The latch is set only while a reset runs: an entry raised from within the move returns here,
  // while a later one starts a new reset.
  if (checkedTrigger) return;
  // Without the character's controller there is no layer to test against: say so once
  // per entry rather than guessing which objects belong to it.
  WobController* controller = Wob_Player ? Wob_Player->GetComponent<WobController>() : nullptr;
  if (controller == nullptr) {
    Debug::LogError("PlayerOutOfBounds on '" + gameObject().Path() +
                    "': Wob_Player is not set or has no WobController; nothing is reset");
    return;
  }
  if (other.gameObject().layer != LayerMask::NameToLayer(controller->thisPlayerLayer)) return;
  // A reset stopped halfway would leave every body kinematic and the latch set for good:
  // what it needs is checked before anything changes.
  const char* missing = !Wob_Root ? "Wob_Root" : !resetPoint ? "resetPoint" : instantCameraUpdate && !cam ? "cam" : nullptr;
  // A null cam counts as missing only with instantCameraUpdate on; otherwise the camera is never
  // moved.
  if (missing != nullptr) {
    Debug::LogError("PlayerOutOfBounds on '" + gameObject().Path() + "': " + missing +
                    " is not set or is gone; nothing is reset");
    return;
  }

  checkedTrigger = true;
  PlayerPhysics.clear();
  for (Rigidbody* body : Wob_Player->GetComponentsInChildren<Rigidbody>()) PlayerPhysics.push_back(body);
  for (const Ref<Rigidbody>& body : PlayerPhysics) {
    storedVelocity = body->velocity();
    body->isKinematic = true;
  }
  // Taken before anything moves, or the old distance would be lost. With the camera at (0, 5, -10)
  // and Root at (2, -20, 0) it is (-2, 25, -10); if Root ends at (0, 1, 0), the camera goes to
  // (-2, 26, -10).
  const Vector3 cameraOffset = cam ? cam->transform().position() - Wob_Root->transform().position() : Vector3::Zero();
  // Drops the distance Root has gathered from its parent, which moving Wob_Player alone would
  // leave in place.
  Wob_Root->transform().SetLocalPosition(Vector3::Zero());
  Wob_Player->transform().SetPosition(resetPoint->transform().position());
  for (const Ref<Rigidbody>& body : PlayerPhysics) {
    body->isKinematic = false;
    body->SetVelocity(storedVelocity);
  }
  if (instantCameraUpdate) cam->transform().SetPosition(Wob_Root->transform().position() + cameraOffset);
  checkedTrigger = false;
}

void PlayerOutOfBounds::Reflect(TypeBuilder<PlayerOutOfBounds>& t) {
  t.Field("Wob_Player", &PlayerOutOfBounds::Wob_Player)
      .Field("Wob_Root", &PlayerOutOfBounds::Wob_Root)
      .Field("resetPoint", &PlayerOutOfBounds::resetPoint)
      .Field("instantCameraUpdate", &PlayerOutOfBounds::instantCameraUpdate);
  t.State("cam", &PlayerOutOfBounds::cam)
      .State("checkedTrigger", &PlayerOutOfBounds::checkedTrigger)
      .State("PlayerPhysics", &PlayerOutOfBounds::PlayerPhysics)
      .State("storedVelocity", &PlayerOutOfBounds::storedVelocity);
}

}  // namespace tumble
