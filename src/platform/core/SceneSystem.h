#pragma once

namespace tumble {

class GameObject;

// A facility that lives beside a scene's objects (physics world, animation, UI) and takes
// its turn at fixed points of the frame. Systems are made on first use by the scene.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // Inside each physics step, after FixedUpdate and the tasks waiting for the step.
  virtual void Simulate(float fixedDelta) { (void)fixedDelta; }
  // Right after Simulate: contact and trigger callbacks.
  virtual void AfterSimulate() {}
  // After Update, due calls and tasks: animation controllers.
  virtual void LateFrame(float deltaTime) { (void)deltaTime; }
  // An object was given another parent (Transform::SetParent).
  virtual void OnParentChanged(GameObject& object) { (void)object; }
};

}  // namespace tumble
