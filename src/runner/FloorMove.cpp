/*
 * Drives the floor through its rigid body, rewriting the whole velocity each physics step so that
 * collisions cannot slow or deflect it for long.
 */
#include "runner/FloorMove.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void FloorMove::Awake() {
  startPosition = transform().position();
  rb = GetComponent<Rigidbody>();
}

// Needs Awake to have stored the position first.
void FloorMove::OnEnable() { transform().SetPosition(startPosition); }

void FloorMove::FixedUpdate() { rb->SetVelocity({0.0f, 0.0f, -speedZ}); }

void FloorMove::Reflect(TypeBuilder<FloorMove>& t) {
  t.State("startPosition", &FloorMove::startPosition).State("rb", &FloorMove::rb);
  t.Field("speedZ", &FloorMove::speedZ);
}

}  // namespace tumble
