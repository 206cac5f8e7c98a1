#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Animator;
class Rigidbody;

// The runner's run state and ground flag, on the runner's body object. Each run holds the
// runner still for 4 s, then lets it run; any contact that begins puts it on the ground,
// and any contact that ends takes it off and plays the jump.
class PlayerControl : public Component {
 public:
  bool isAtEarth = true;
  Ref<Animator> animator;
  Ref<Rigidbody> rigidBody;

  void Awake() override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnCollisionExit(const Collision& collision) override;

  void StartSessionGame();
  void StartRunning();

  static void Reflect(TypeBuilder<PlayerControl>& t);
};

}  // namespace tumble
