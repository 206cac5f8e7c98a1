#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Animator;
class Rigidbody;

// The menu's steerable character: each physics step it runs at a fixed speed in the
// direction of the raw "Horizontal" / "Vertical" input (world x and z), turns smoothly
// towards it, and jumps on "Jump" once it has touched anything since its last jump. It
// drives the "run" flag and the "jump" trigger of the animator next to its rigid body.
class GuyMove : public Component {
 public:
  float speedGuy = 6.0f;
  float turnSmootGuy = 15.0f;
  Vector3 movement;
  Ref<Animator> anim;
  Ref<Rigidbody> rb;
  bool grounded = false;

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;

  void Move(float hor, float ver);
  void Rotating(float lh, float lv);
  void Animating(float lh, float lv);

  static void Reflect(TypeBuilder<GuyMove>& t);

 private:
  static constexpr float kJumpForce = 400.0f;

  // A "Jump" press waits in jumpPressed for the next physics step: a frame without a step
  // would otherwise lose it. Each press is taken once, by the first step of its frame or,
  // in a frame without one, by Update.
  void NoteJumpPress();

  bool jumpPressed = false;
  bool pressTakenThisFrame = false;
};

}  // namespace tumble
