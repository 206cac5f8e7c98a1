#include "runner/CubeAddForce.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tumble {

void CubeAddForce::Awake() {
  startVector = transform().localPosition();
  StartTask(ToRightMove());
}

// Switching the object off ends its task, and a run start switches the floor the cubes
// ride on off and on: without this the cubes would stand still from the first run on.
void CubeAddForce::OnEnable() {
  if (!HasRunningTasks()) StartTask(ToRightMove());
}

Task CubeAddForce::ToRightMove() {
  float progress = 0.0f;
  co_await Seconds(static_cast<float>(Random::Range(0, 2)));
  while (true) {
    if (progress < 1.0f) {
      transform().SetLocalPosition(Vector3::Lerp(startVector, targetVector, progress));
      progress += 2.0f * Time::deltaTime;
      co_await NextFixedStep();
    } else {
      StartTask(ToLeftMove());
      co_return;
    }
  }
}

Task CubeAddForce::ToLeftMove() {
  float progress = 0.0f;
  while (true) {
    if (progress >= 1.0f) {
      StartTask(ToRightMove());
      co_return;
    }
    transform().SetLocalPosition(Vector3::Lerp(targetVector, startVector, progress));
    progress += 0.5f * Time::deltaTime;
    co_await NextFixedStep();
  }
}

void CubeAddForce::Reflect(TypeBuilder<CubeAddForce>& t) {
  t.State("startVector", &CubeAddForce::startVector).Field("targetVector", &CubeAddForce::targetVector);
}

}  // namespace tumble
