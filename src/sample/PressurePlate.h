#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/List.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Collider;
class Door;

// A box button on the floor: the trigger volume on its object notices every collider of
// a moving body (a character's foot, a crate) that enters it; while at least one is
// inside, the plate is pressed, its top sinks by pressDepth and its door opens, and when
// the last one leaves the door closes. Kinematic bodies (platforms, doors) do not press it.
class PressurePlate : public Component {
 public:
  Ref<Door> door;
  // The visible top, moved down while pressed.
  Ref<GameObject> plateTop;
  float pressDepth = 0.08f;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  static void Reflect(TypeBuilder<PressurePlate>& t);

 private:
  void Refresh();

  // What is on the plate now.
  List<Ref<Collider>> inside;
  bool pressed = false;
  float topRestY = 0.0f;
};

}  // namespace tumble
