/*
 * Moves the platform by a share of its route, along, which runs between 0 and 1 and back.
 * Collision events keep the list of riders, and each moving step shifts them before the platform
 * itself. During a wait neither the platform nor its riders are moved.
 */
#include "sample/MovingPlatform.h"

#include <algorithm>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void MovingPlatform::Start() {
  start = transform().position();
  // A missing or non-kinematic body is only reported: FixedUpdate sets the transform and moves the
  // platform all the same.
  if (Rigidbody* body = GetComponent<Rigidbody>(); body == nullptr || !body->isKinematic) {
    Debug::LogError("MovingPlatform on '" + gameObject().Path() + "' needs a kinematic Rigidbody");
  }
}

void MovingPlatform::FixedUpdate() {
  const float length = travel.magnitude();
  // A zero travel would divide by zero below.
  if (length <= 0.0f || speed <= 0.0f) return;
  if (waiting > 0.0f) {
    waiting -= Time::fixedDeltaTime;
    return;
  }
  // At 2 m/s over 8 m with steps of 0.02 s this is 0.005 a step, so one way takes 200 steps or 4
  // s.
  along += (outward ? 1.0f : -1.0f) * speed * Time::fixedDeltaTime / length;
  // The first step has already lifted along above 0, so setting out from the start does not count
  // as reaching an end. An overshoot is cut back to exactly 0 or 1 before the turn.
  if (along >= 1.0f || along <= 0.0f) {
    along = Mathf::Clamp01(along);
    outward = !outward;
    waiting = waitTime;
  }
  const Vector3 next = start + travel * along;
  // Carry has to come before SetPosition, since the displacement is measured from where the
  // platform still stands.
  Carry(next - transform().position());
  transform().SetPosition(next);
}

void MovingPlatform::Carry(const Vector3& displacement) {
  // Riders that no longer exist are dropped first, because the loop below reads each one's
  // transform.
  std::erase_if(riders, [](const Ref<Rigidbody>& r) { return r.TryGet() == nullptr; });
  // A character touches with several parts; it moves once, as a whole.
  std::vector<Transform*> moved;
  for (const Ref<Rigidbody>& rider : riders) {
    Transform* top = &rider->transform();
    while (top->parent() != nullptr) top = top->parent();
    // Without this test a character with two feet on the platform would be shifted twice in one
    // step.
    if (std::find(moved.begin(), moved.end(), top) != moved.end()) continue;
    moved.push_back(top);
    top->SetPosition(top->position() + displacement);
  }
}

void MovingPlatform::OnCollisionEnter(const Collision& collision) {
  Rigidbody* body = collision.rigidbody;
  // Static colliders and kinematic bodies are not carried.
  if (body == nullptr || body->isKinematic) return;
  // Normals point into this platform: a rider's come down from above.
  const bool fromAbove = std::any_of(collision.contacts.begin(), collision.contacts.end(),
                                     [](const ContactPoint& p) { return p.normal.y < -0.5f; });
  // The -0.5 limit accepts normals within 60 degrees of straight down, so a push against the side
  // does not make a rider. A body already listed is not added again.
  if (fromAbove && std::find(riders.begin(), riders.end(), body) == riders.end()) riders.push_back(body);
}

void MovingPlatform::OnCollisionExit(const Collision& collision) {
  // Leaving without having been a rider changes nothing.
  std::erase_if(riders, [&](const Ref<Rigidbody>& r) { return r.IsSetTo(collision.rigidbody); });
}

void MovingPlatform::Reflect(TypeBuilder<MovingPlatform>& t) {
  t.Field("travel", &MovingPlatform::travel).Field("speed", &MovingPlatform::speed).Field("waitTime", &MovingPlatform::waitTime);
  t.State("start", &MovingPlatform::start)
      .State("along", &MovingPlatform::along)
      .State("outward", &MovingPlatform::outward)
      .State("waiting", &MovingPlatform::waiting)
      .State("riders", &MovingPlatform::riders);
}

}  // namespace tumble
