/*
 * Keeps a list of the colliders resting on the plate and treats it as pressed while the list is
 * not empty. Trigger events and the cleanup in FixedUpdate change the list, and all of them end in
 * Refresh, which moves the plate and works the door.
 */
#include "sample/PressurePlate.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "sample/Door.h"

namespace tumble {

void PressurePlate::Start() {
  if (plateTop) topRestY = plateTop->transform().localPosition().y;
}

void PressurePlate::FixedUpdate() {
  // A body destroyed or switched off on the plate never reports that it left.
  std::erase_if(inside, [](const Ref<Collider>& c) {
    return c.TryGet() == nullptr || !c.TryGet()->isActiveAndEnabled();
  });
  Refresh();
}

void PressurePlate::OnTriggerEnter(Collider& other) {
  const Rigidbody* body = other.attachedRigidbody();
  // Static and kinematic things, such as a moving platform, do not press the plate.
  if (body == nullptr || body->isKinematic) return;
  // Listed by collider, not by body, so a character with several parts holds the plate down until
  // the last one leaves.
  if (std::find(inside.begin(), inside.end(), &other) == inside.end()) inside.push_back(&other);
  Refresh();
}

void PressurePlate::OnTriggerExit(Collider& other) {
  std::erase_if(inside, [&](const Ref<Collider>& c) { return c.IsSetTo(&other); });
  Refresh();
}

void PressurePlate::Refresh() {
  const bool nowPressed = !inside.empty();
  // Only a change goes further: a second box on a pressed plate neither moves it nor calls Open
  // again.
  if (nowPressed == pressed) return;
  pressed = nowPressed;
  if (plateTop) {
    Transform& top = plateTop->transform();
    Vector3 p = top.localPosition();
    // Reckoned from the rest height, not the current one, so repeated presses cannot sink the
    // plate: a rest of 0.2 and a depth of 0.05 give 0.15 each time.
    p.y = topRestY - (pressed ? pressDepth : 0.0f);
    top.SetLocalPosition(p);
  }
  if (pressed) {
    door->Open();
  } else {
    door->Close();
  }
}

void PressurePlate::Reflect(TypeBuilder<PressurePlate>& t) {
  t.Field("door", &PressurePlate::door).Field("plateTop", &PressurePlate::plateTop).Field("pressDepth", &PressurePlate::pressDepth);
  t.State("inside", &PressurePlate::inside).State("pressed", &PressurePlate::pressed).State("topRestY", &PressurePlate::topRestY);
}

}  // namespace tumble
