/*
 * Splits the motion in two: the task started in Start changes only the sign of direction, and
 * FixedUpdate reads that sign whenever it moves the object.
 */
#include "sample/Hopper.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tumble {

void Hopper::Start() { StartTask(Flip()); }

void Hopper::FixedUpdate() {
  transform().SetLocalPosition(transform().localPosition() + Vector3::Up() * (direction * speed * Time::deltaTime));
}

Task Hopper::Flip() {
  // The loop has no exit; the wait inside it hands control back between flips.
  while (true) {
    co_await Seconds(period);
    direction = -direction;
    ++flips;
  }
}

void Hopper::Reflect(TypeBuilder<Hopper>& t) {
  t.Field("speed", &Hopper::speed).Field("period", &Hopper::period);
  t.State("direction", &Hopper::direction).State("flips", &Hopper::flips);
}

}  // namespace tumble
