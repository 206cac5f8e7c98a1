#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Camera;

// Moves the main camera after a ragdoll: orbiting the Root by the look axes within pitch
// limits, or trailing it at the camera's starting offset. Placed once per physics step,
// so the lag depends on the step rate, not on the frame rate.
class CameraController : public Component {
 public:
  Ref<GameObject> WobRoot;
  float distance = 10.0f;
  float smoothness = 0.15f;
  bool rotateCamera = true;
  float rotateSpeed = 5.0f;
  float minAngle = -45.0f;
  float maxAngle = -10.0f;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  static void Reflect(TypeBuilder<CameraController>& t);

 private:
  Ref<Camera> cam;
  float currentX = 0.0f;
  float currentY = 0.0f;
  Quaternion rotation;
  Vector3 dir;
  Vector3 offset;
};

}  // namespace tumble
