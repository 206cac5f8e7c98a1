#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// A free camera over the whole level: it orbits centre at distance, the look axes turn it
// round and tilt it between minPitch and maxPitch degrees down, and with no look input it
// drifts round at autoTurn degrees per second of real time. It moves in real time, so
// the level can be looked over while the game is paused or in slow motion.
class OverviewCamera : public Component {
 public:
  Vector3 centre;
  float distance = 70.0f;
  float pitch = 40.0f;
  float yaw = 0.0f;
  float minPitch = 15.0f;
  float maxPitch = 80.0f;
  float rotateSpeed = 3.0f;
  float autoTurn = 4.0f;

  void Update() override;

  static void Reflect(TypeBuilder<OverviewCamera>& t);
};

}  // namespace tumble
