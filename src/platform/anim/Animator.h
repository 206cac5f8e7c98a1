#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Scene;
class Transform;

// Runs a controller's state machine on its object and writes the current clip into the
// local transforms of its model (the object itself unless `model` names another) and the
// model's named descendants, once per frame after Update (AnimationSystem). Game code
// drives it through parameters:
//   anim->SetBool("run", true);  anim->SetTrigger("jump");
// A character's animator sits next to its rigid body, where game code finds both, and
// animates the model under it: a clip never writes the animator's own object when it
// carries a Rigidbody, nor a simulated body anywhere, since every such write would put
// the body there as a teleport. Those tracks are skipped with one warning. A kinematic
// body below the animator (a swinging obstacle) is animated: its pose is the clip's.
// A disabled animator (SetEnabled(false), or in scene data) is frozen: its clock, its
// transitions and its writes stop, while parameters can still be set for later.
class Animator : public Component {
 public:
  std::shared_ptr<AnimatorController> controller;
  // What the clips animate, track path "" being this object; unset: the animator's own object.
  Ref<Transform> model;

  // An unknown name, or a name of the other parameter type, logs one error per name.
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);

  // "" without a controller.
  const std::string& GetCurrentStateName() const;
  // Seconds the current state has played, scaled by its speed.
  float GetCurrentStateTime() const { return stateTime_; }
  bool IsInTransition() const { return blendDuration_ > 0.0f; }

  // Finds the animated objects again and starts the state machine over; a newly
  // assigned controller is bound this way on its first use.
  void Rebind();
  // One frame of animation: the clock, at most one transition, then the clip's writes.
  void Advance(float deltaTime);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Reflect(TypeBuilder<Animator>& t);

 private:
  struct Binding {
    const AnimationClip::Track* track;
    Transform* target;
    ObjectHandle handle;
  };
  // The value a binding had when a blended transition started.
  struct BlendStart {
    Vector3 vector;
    Quaternion rotation;
  };

  bool EnsureBound();
  int ParameterFor(const std::string& name, AnimatorController::ParameterType type, const char* call) const;
  void Report(const std::string& key, const std::string& text) const;
  bool Holds(const AnimatorController::Transition& t) const;
  void Fire(const AnimatorController::Transition& t);
  void Enter(int state, float blendDuration);
  void Apply();

  // The transform the clips' paths start from.
  Transform& AnimatedRoot() const;

  std::shared_ptr<AnimatorController> bound_;
  const Transform* boundModel_ = nullptr;
  // Per clip of the bound controller, its tracks' targets that exist.
  std::vector<std::vector<Binding>> bindings_;
  // Per parameter: a bool's value, or whether a trigger is set.
  std::vector<bool> values_;
  int state_ = -1;
  float stateTime_ = 0.0f;
  std::vector<BlendStart> blendStart_;
  float blendDuration_ = 0.0f;
  float blendElapsed_ = 0.0f;
  // Problems already logged, so a call made every frame logs once.
  mutable std::set<std::string> reported_;
  Scene* registeredIn_ = nullptr;
};

}  // namespace tumble
