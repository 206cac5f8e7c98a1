/*
 * Plays a controller's state machine onto transforms: track paths are resolved to objects once, at
 * bind time, and the current state's clip is then sampled each frame. Setters store parameters in
 * values_, Advance reads them to pick a transition, and Apply writes the sampled or blended pose.
 * The indices behind values_, bindings_ and state_ refer to the arrays of bound_, which may lag
 * behind controller, so the setters and Advance call EnsureBound before touching them. Registering
 * with the scene's AnimationSystem on enable is what gets Advance called.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

namespace {

using ParameterType = AnimatorController::ParameterType;

const char* TypeWord(ParameterType type) { return type == ParameterType::Bool ? "bool" : "trigger"; }

}  // namespace

// Rebind does not clear reported_, so a key stays silent for the animator's whole life, even under
// another controller. Parameter problems use the bare name as key, so a missing name and a
// mistyped one share a single log.
void Animator::Report(const std::string& key, const std::string& text) const {
  if (!reported_.insert(key).second) return;
  Debug::LogError("Animator on '" + gameObject().Path() + "': " + text);
}

// Searches the assigned controller, not bound_, because a setter may be the first use of a new
// one. The index fits values_ only after EnsureBound has bound that same controller; -1 means the
// problem went to Report and nothing may be indexed.
int Animator::ParameterFor(const std::string& name, ParameterType type, const char* call) const {
  const AnimatorController* c = controller.get();
  if (c == nullptr) {
    Report("", std::string(call) + "(\"" + name + "\") without a controller");
    return -1;
  }
  const int index = c->FindParameter(name);
  if (index < 0) {
    Report(name, std::string(call) + ": no parameter \"" + name + "\" in " + c->name);
    return -1;
  }
  const ParameterType actual = c->parameters[static_cast<size_t>(index)].type;
  if (actual != type) {
    Report(name, std::string(call) + ": \"" + name + "\" is a " + TypeWord(actual) + " in " + c->name + ", not a " +
                     TypeWord(type));
    return -1;
  }
  return index;
}

void Animator::SetBool(const std::string& name, bool value) {
  const int index = ParameterFor(name, ParameterType::Bool, "SetBool");
  // Binding must come before the write: Rebind refills values_ with the defaults, so a value
  // stored earlier would be lost, or land in the previous controller's slots.
  if (index >= 0 && EnsureBound()) values_[static_cast<size_t>(index)] = value;
}

// Asking for a trigger counts as a type mismatch and returns false, so this cannot tell whether a
// trigger is pending.
bool Animator::GetBool(const std::string& name) const {
  const int index = ParameterFor(name, ParameterType::Bool, "GetBool");
  if (index < 0) return false;
  // A controller assigned since the last bind answers with its defaults until it binds.
  if (bound_ != controller) return controller->parameters[static_cast<size_t>(index)].defaultValue;
  return values_[static_cast<size_t>(index)];
}

void Animator::SetTrigger(const std::string& name) {
  const int index = ParameterFor(name, ParameterType::Trigger, "SetTrigger");
  if (index >= 0 && EnsureBound()) values_[static_cast<size_t>(index)] = true;
}

void Animator::ResetTrigger(const std::string& name) {
  const int index = ParameterFor(name, ParameterType::Trigger, "ResetTrigger");
  if (index >= 0 && EnsureBound()) values_[static_cast<size_t>(index)] = false;
}

// The reference points into bound_, so copy the name if it must outlive a Rebind. A controller
// assigned but not yet bound still answers with the old one's state.
const std::string& Animator::GetCurrentStateName() const {
  static const std::string kNone;
  if (!bound_ || state_ < 0) return kNone;
  return bound_->states[static_cast<size_t>(state_)].name;
}

Transform& Animator::AnimatedRoot() const {
  Transform* chosen = model.TryGet();
  return chosen != nullptr ? *chosen : transform();
}

// If model stops resolving, AnimatedRoot falls back to the animator's own transform, and that
// change alone causes a rebind. boundModel_ is compared but not dereferenced, so it may outlive
// its object.
bool Animator::EnsureBound() {
  if (controller != bound_ || &AnimatedRoot() != boundModel_) Rebind();
  return bound_ != nullptr;
}

// Parameter values set so far return to their defaults and a running blend is dropped. The
// bindings keep pointers to tracks inside bound_, so its clips must not be added to or removed
// while it is bound.
void Animator::Rebind() {
  bound_ = controller;
  boundModel_ = &AnimatedRoot();
  bindings_.clear();
  values_.clear();
  blendStart_.clear();
  blendDuration_ = 0.0f;
  state_ = -1;
  stateTime_ = 0.0f;
  if (!bound_) return;
  for (const AnimatorController::Parameter& p : bound_->parameters) values_.push_back(p.defaultValue);
  for (const AnimationClip& clip : bound_->clips) {
    // A list is added even for a clip whose tracks are all skipped, so a clip's index is also its
    // index in bindings_. Skipped tracks leave no gap inside a list, hence the track pointer in
    // each Binding.
    std::vector<Binding>& list = bindings_.emplace_back();
    for (const AnimationClip::Track& track : clip.tracks) {
      Transform& root = AnimatedRoot();
      Transform* target = track.path.empty() ? &root : root.Find(track.path);
      if (target == nullptr) {
        // Warned rather than failed: one controller serves figures with and without some limbs.
        if (reported_.insert("child:" + bound_->name + ":" + track.path).second) {
          Debug::LogWarning("Animator on '" + gameObject().Path() + "': " + bound_->name + " animates '" +
                            track.path + "', which is not below '" + root.gameObject().name +
                            "'; its tracks are skipped");
        }
        continue;
      }
      const Rigidbody* body = target->gameObject().GetComponent<Rigidbody>();
      // On the animator's own object a kinematic body blocks the track too. The test runs only
      // while binding, so a body added or made non-kinematic later goes unnoticed until the next
      // Rebind.
      if (body != nullptr && (&target->gameObject() == &gameObject() || !body->isKinematic)) {
        if (reported_.insert("body:" + bound_->name + ":" + track.path).second) {
          Debug::LogWarning("Animator on '" + gameObject().Path() + "': " + bound_->name + " animates '" +
                            target->gameObject().Path() +
                            "', which carries a Rigidbody; its tracks are skipped (animate a model below it)");
        }
        continue;
      }
      list.push_back({&track, target, target->handle()});
    }
  }
  // Set directly instead of through Enter, so the first state starts without a blend.
  state_ = bound_->defaultState;
}

bool Animator::Holds(const AnimatorController::Transition& t) const {
  if (t.hasExitTime()) {
    const AnimationClip& clip = bound_->clips[static_cast<size_t>(bound_->states[static_cast<size_t>(state_)].clip)];
    // stateTime_ is not wrapped, so the quotient counts loops: with length 2 and exitTime 1.5 this
    // passes once stateTime_ reaches 3, which at speed 2 takes 1.5 seconds of frames.
    if (stateTime_ / clip.length < t.exitTime) return false;
  }
  for (const AnimatorController::Condition& c : t.conditions) {
    const bool value = values_[static_cast<size_t>(c.parameter)];
    const bool isTrigger = bound_->parameters[static_cast<size_t>(c.parameter)].type == ParameterType::Trigger;
    if (isTrigger ? !value : value != c.equals) return false;
  }
  return true;
}

// Clears only the triggers this transition names. Others stay set and can still fire a later
// transition.
void Animator::Fire(const AnimatorController::Transition& t) {
  for (const AnimatorController::Condition& c : t.conditions) {
    if (bound_->parameters[static_cast<size_t>(c.parameter)].type == ParameterType::Trigger) {
      values_[static_cast<size_t>(c.parameter)] = false;
    }
  }
  Enter(t.to, t.duration);
}

// Captures the pose from the transforms themselves, so a transition that interrupts a blend starts
// from the half-blended pose. Entry i of blendStart_ belongs to binding i of the new clip.
void Animator::Enter(int state, float blendDuration) {
  state_ = state;
  stateTime_ = 0.0f;
  blendDuration_ = blendDuration;
  blendElapsed_ = 0.0f;
  blendStart_.clear();
  if (blendDuration <= 0.0f) return;
  const int clip = bound_->states[static_cast<size_t>(state)].clip;
  for (const Binding& b : bindings_[static_cast<size_t>(clip)]) {
    if (!Object::IsAlive(b.handle)) {
      // A placeholder keeps the later entries lined up with their bindings.
      blendStart_.push_back({});
    } else if (b.track->property == AnimationClip::Property::LocalPosition) {
      blendStart_.push_back({b.target->localPosition(), {}});
    } else if (b.track->property == AnimationClip::Property::LocalRotation) {
      blendStart_.push_back({{}, b.target->localRotation()});
    } else {
      blendStart_.push_back({b.target->localScale(), {}});
    }
  }
}

// The clock moves before the transitions are tested and the pose is written last, so a state
// entered in this frame is sampled at time 0.
void Animator::Advance(float deltaTime) {
  if (!EnsureBound() || state_ < 0) return;
  stateTime_ += deltaTime * bound_->states[static_cast<size_t>(state_)].speed;
  // Blend time ignores the state's speed, so a blend into a state of speed 0 still finishes.
  if (blendDuration_ > 0.0f) blendElapsed_ += deltaTime;
  const AnimatorController::Transition* chosen = nullptr;
  for (const AnimatorController::Transition& t : bound_->transitions) {
    // With toSelf false the current state is passed over as a target, so a bool that stays true
    // does not restart it every frame.
    if (t.from == AnimatorController::kAnyState && (t.toSelf || t.to != state_) && Holds(t)) {
      chosen = &t;
      break;
    }
  }
  if (chosen == nullptr) {
    for (const AnimatorController::Transition& t : bound_->transitions) {
      if (t.from == state_ && Holds(t)) {
        chosen = &t;
        break;
      }
    }
  }
  if (chosen != nullptr) Fire(*chosen);
  Apply();
}

void Animator::Apply() {
  const AnimatorController::State& state = bound_->states[static_cast<size_t>(state_)];
  const AnimationClip& clip = bound_->clips[static_cast<size_t>(state.clip)];
  // A looping clip of length 2 at stateTime_ 4.5 is sampled at 0.5; one that does not loop holds
  // its end pose.
  const float time = state.loop ? std::fmod(stateTime_, clip.length) : std::min(stateTime_, clip.length);
  float weight = 1.0f;
  if (blendDuration_ > 0.0f) {
    // With a duration of 0.1 and frames of 0.025 the weights run 0, 0.25, 0.5, 0.75, 1. Reaching 1
    // zeroes blendDuration_, which also ends IsInTransition.
    weight = std::min(1.0f, blendElapsed_ / blendDuration_);
    if (weight >= 1.0f) blendDuration_ = 0.0f;
  }
  const std::vector<Binding>& list = bindings_[static_cast<size_t>(state.clip)];
  for (size_t i = 0; i < list.size(); ++i) {
    const Binding& b = list[i];
    if (!Object::IsAlive(b.handle)) continue;
    const bool blending = weight < 1.0f && i < blendStart_.size();
    // Unchanged values are not written: every write counts as a move of the transform.
    switch (b.track->property) {
      case AnimationClip::Property::LocalPosition: {
        Vector3 v = b.track->SampleVector(time);
        if (blending) v = Vector3::Lerp(blendStart_[i].vector, v, weight);
        if (!(v == b.target->localPosition())) b.target->SetLocalPosition(v);
        break;
      }
      case AnimationClip::Property::LocalRotation: {
        Quaternion q = b.track->SampleRotation(time);
        if (blending) q = Quaternion::Slerp(blendStart_[i].rotation, q, weight);
        if (!(q == b.target->localRotation())) b.target->SetLocalRotation(q);
        break;
      }
      case AnimationClip::Property::LocalScale: {
        Vector3 v = b.track->SampleVector(time);
        if (blending) v = Vector3::Lerp(blendStart_[i].vector, v, weight);
        if (!(v == b.target->localScale())) b.target->SetLocalScale(v);
        break;
      }
    }
  }
}

void Animator::Awake() { EnsureBound(); }

void Animator::OnEnable() {
  // Add ignores an animator it already holds, so Update may call OnEnable again.
  scene().System<AnimationSystem>().Add(*this);
  registeredIn_ = &scene();
}

void Animator::OnDisable() {
  if (AnimationSystem* system = scene().FindSystem<AnimationSystem>()) system->Remove(*this);
  registeredIn_ = nullptr;
}

// Update comes before the system's LateFrame, so a moved object is animated in its new scene
// within the same frame.
void Animator::Update() {
  // An object kept across a scene switch arrives without a new OnEnable.
  if (registeredIn_ != &scene()) OnEnable();
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller)
      .Field("model", &Animator::model)
      .Property("currentState", &Animator::GetCurrentStateName)
      .Property("stateTime", &Animator::GetCurrentStateTime)
      .Operation("Rebind", &Animator::Rebind);
}

}  // namespace tumble
