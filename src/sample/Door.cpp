/*
 * Open and Close only set the wanted state; FixedUpdate moves openAmount towards it and derives
 * the position from that. Each position is reckoned from closedPosition, so rounding does not pile
 * up over many openings.
 */
#include "sample/Door.h"

#include <algorithm>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void Door::Start() {
  closedPosition = transform().position();
  if (Rigidbody* body = GetComponent<Rigidbody>(); body == nullptr || !body->isKinematic) {
    Debug::LogError("Door on '" + gameObject().Path() + "' needs a kinematic Rigidbody");
  }
}

void Door::FixedUpdate() {
  Rigidbody* body = GetComponent<Rigidbody>();
  const float length = openOffset.magnitude();
  // A zero offset leaves nothing to travel and would divide by zero below.
  if (body == nullptr || length <= 0.0f) return;
  const float target = isOpen ? 1.0f : 0.0f;
  // An exact comparison works because min and max below end on exactly 1 or 0.
  if (openAmount == target) return;
  // Dividing by the length turns metres into a share of the way: 3 m/s over 3 m with steps of 0.02
  // s gives 0.02 a step, so 50 steps.
  const float stepAmount = speed * Time::fixedDeltaTime / length;
  openAmount = isOpen ? std::min(openAmount + stepAmount, 1.0f) : std::max(openAmount - stepAmount, 0.0f);
  body->MovePosition(closedPosition + openOffset * openAmount);
}

void Door::Open() { isOpen = true; }
void Door::Close() { isOpen = false; }

void Door::Reflect(TypeBuilder<Door>& t) {
  t.Field("openOffset", &Door::openOffset).Field("speed", &Door::speed);
  t.State("closedPosition", &Door::closedPosition).State("isOpen", &Door::isOpen).State("openAmount", &Door::openAmount);
  t.Operation("Open", &Door::Open).Operation("Close", &Door::Close);
}

}  // namespace tumble
