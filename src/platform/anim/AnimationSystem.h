#pragma once

#include <vector>

#include "platform/core/SceneSystem.h"

namespace tumble {

class Animator;
class Scene;

// Advances the scene's enabled animators once per frame, after Update, due calls and
// tasks, so game code's parameter changes of this frame take effect in this frame.
class AnimationSystem : public SceneSystem {
 public:
  explicit AnimationSystem(Scene& scene);

  void Add(Animator& animator);
  void Remove(Animator& animator);
  const std::vector<Animator*>& animators() const { return animators_; }

  void LateFrame(float deltaTime) override;

 private:
  Scene& scene_;
  std::vector<Animator*> animators_;
};

}  // namespace tumble
