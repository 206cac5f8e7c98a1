#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/List.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Camera;
class Rigidbody;

// A trigger volume that puts a whole ragdoll character back at a reset point, carrying a
// velocity through and, on request, keeping the camera's offset to the Root.
class PlayerOutOfBounds : public Component {
 public:
  Ref<GameObject> Wob_Player;
  Ref<GameObject> Wob_Root;
  Ref<GameObject> resetPoint;
  bool instantCameraUpdate = false;

  void Awake() override;
  void OnTriggerEnter(Collider& other) override;

  static void Reflect(TypeBuilder<PlayerOutOfBounds>& t);

 private:
  Ref<Camera> cam;
  bool checkedTrigger = false;
  List<Ref<Rigidbody>> PlayerPhysics;
  Vector3 storedVelocity;
};

}  // namespace tumble
