/*
 * Grabs and releases bodies through a joint added to the hand itself. OnCollisionEnter creates the
 * joint, Update gives it up, and hasJoint, which both share, limits the hand to one grab at a
 * time. Neither acts unless the controller has useControls set.
 */
#include "ragdoll/HandContact.h"

#include <limits>

#include "platform/core/GameObject.h"
#include "platform/core/LayerMask.h"
#include "platform/input/Input.h"
#include "platform/physics/Collision.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Rigidbody.h"
#include "ragdoll/WobController.h"

namespace tumble {

float HandContact::ReachInput() const {
  return Input::GetAxisRaw(Left ? Wob_Player->reachLeft : Wob_Player->reachRight);
}

bool HandContact::Punching() const { return Left ? Wob_Player->punchingLeft : Wob_Player->punchingRight; }

void HandContact::Update() {
  if (!Wob_Player->useControls) return;
  if (hasJoint && ReachInput() == 0.0f) {
    // With no break force left, the joint is for physics to break; the flag below drops at once
    // without waiting for that.
    if (FixedJoint* joint = GetComponent<FixedJoint>()) joint->breakForce = 0.0f;
    hasJoint = false;
  } else if (hasJoint && GetComponent<FixedJoint>() == nullptr) {
    // The joint went away while the input was still held. A flag left set would block new grabs
    // until release.
    hasJoint = false;
  }
}

void HandContact::OnCollisionEnter(const Collision& collision) {
  if (!Wob_Player->useControls) return;
  GameObject& other = *collision.gameObject;
  if (!other.CompareTag("CanBeGrabbed")) return;
  if (other.layer == LayerMask::NameToLayer(Wob_Player->thisPlayerLayer)) return;
  if (hasJoint || ReachInput() == 0.0f || Punching()) return;

  hasJoint = true;
  FixedJoint* joint = gameObject().AddComponent<FixedJoint>();
  joint->breakForce = std::numeric_limits<float>::infinity();
  joint->connectedBody = other.GetComponent<Rigidbody>();
}

void HandContact::Reflect(TypeBuilder<HandContact>& t) {
  t.Field("Wob_Player", &HandContact::Wob_Player).Field("Left", &HandContact::Left).State("hasJoint", &HandContact::hasJoint);
}

}  // namespace tumble
