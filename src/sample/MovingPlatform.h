#pragma once

#include "platform/core/Component.h"
#include "platform/core/List.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Rigidbody;

// Carries what stands on it back and forth: the kinematic body on its object travels from
// where it starts to start + travel at speed, waits waitTime at each end, and returns.
//
// Friction alone cannot carry a character: its controller sets its root's velocity towards
// the input's in world terms every frame, a brake stronger than any grip of its feet. So
// the platform carries its riders, every body whose contact with it comes from above:
// each step it moves them, each character or prop as a whole (its top object), by the
// step's displacement, and moves itself there directly, so the solver sees no sliding
// between them and a rider walks on it as on still ground.
class MovingPlatform : public Component {
 public:
  Vector3 travel{0.0f, 0.0f, 8.0f};
  float speed = 2.0f;
  float waitTime = 1.0f;

  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnCollisionExit(const Collision& collision) override;

  static void Reflect(TypeBuilder<MovingPlatform>& t);

 private:
  void Carry(const Vector3& displacement);

  Vector3 start;
  // 0 at the start, 1 at the far end.
  float along = 0.0f;
  bool outward = true;
  float waiting = 0.0f;
  List<Ref<Rigidbody>> riders;
};

}  // namespace tumble
