#include "platform/anim/AnimationSystem.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/Scene.h"

namespace tumble {

AnimationSystem::AnimationSystem(Scene& scene) : scene_(scene) {}

void AnimationSystem::Add(Animator& animator) {
  if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end()) animators_.push_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) { std::erase(animators_, &animator); }

void AnimationSystem::LateFrame(float deltaTime) {
  for (Animator* animator : animators_) {
    // An animator that moved to another scene with its object belongs to that scene now.
    if (&animator->scene() != &scene_ || !animator->isActiveAndEnabled()) continue;
    animator->Advance(deltaTime);
  }
}

}  // namespace tumble
