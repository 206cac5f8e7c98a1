#pragma once

#include "platform/core/SceneSystem.h"

namespace tumble {

class Scene;

// Checks a scene's cameras after every physics step and every frame's updates, the two
// places game code moves them, and puts back any that turned non-finite.
class CameraGuard : public SceneSystem {
 public:
  explicit CameraGuard(Scene& scene) : scene_(scene) {}

  void AfterSimulate() override;
  void LateFrame(float deltaTime) override;

 private:
  void CheckCameras();

  Scene& scene_;
};

}  // namespace tumble
