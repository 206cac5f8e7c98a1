#include "sample/MovingPlatform.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void MovingPlatform::Start() {
  start = transform().position();
  if (Rigidbody* body = GetComponent<Rigidbody>(); body == nullptr || !body->isKinematic) {
    Debug::LogError("MovingPlatform on '" + gameObject().Path() + "' needs a kinematic Rigidbody");
  }
}

void MovingPlatform::FixedUpdate() {
  Rigidbody* body = GetComponent<Rigidbody>();
  const float length = travel.magnitude();
  if (body == nullptr || length <= 0.0f || speed <= 0.0f) return;
  if (waiting > 0.0f) {
    waiting -= Time::fixedDeltaTime;
    return;
  }
  along += (outward ? 1.0f : -1.0f) * speed * Time::fixedDeltaTime / length;
  if (along >= 1.0f || along <= 0.0f) {
    along = Mathf::Clamp01(along);
    outward = !outward;
    waiting = waitTime;
  }
  body->MovePosition(start + travel * along);
}

void MovingPlatform::Reflect(TypeBuilder<MovingPlatform>& t) {
  t.Field("travel", &MovingPlatform::travel).Field("speed", &MovingPlatform::speed).Field("waitTime", &MovingPlatform::waitTime);
  t.State("start", &MovingPlatform::start)
      .State("along", &MovingPlatform::along)
      .State("outward", &MovingPlatform::outward)
      .State("waiting", &MovingPlatform::waiting);
}

}  // namespace tumble
