/*
 * Moves an entering object to the position of objResetPoint, provided it carries a Rigidbody and
 * is not on the "Player_1" layer.
 */
#include "arena/ObjectOutOfBound.h"

#include "platform/core/LayerMask.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void ObjectOutOfBound::OnTriggerEnter(Collider& other) {
  GameObject& object = other.gameObject();
  if (object.layer == LayerMask::NameToLayer("Player_1")) return;
  Rigidbody* body = object.GetComponent<Rigidbody>();
  // The body has to sit on the collider's own object; anything without one stays where it is.
  if (body == nullptr) return;
  rb = body;
  rb->gameObject().transform().SetPosition(objResetPoint->transform().position());
}

void ObjectOutOfBound::Reflect(TypeBuilder<ObjectOutOfBound>& t) {
  t.Field("objResetPoint", &ObjectOutOfBound::objResetPoint).State("rb", &ObjectOutOfBound::rb);
}

}  // namespace tumble
