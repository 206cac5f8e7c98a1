/*
 * Forwards a component's calls to the scene its game object belongs to: delayed calls go to the
 * scene's invoke scheduler, tasks to its task scheduler, and enabling and destruction to the scene
 * itself. These paths go through gameObject_, which is null until GameObject::Attach sets it, so a
 * component's constructor must not use them.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/tasks/InvokeScheduler.h"
#include "platform/tasks/TaskScheduler.h"

namespace tumble {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
Scene& Component::scene() const { return gameObject_->scene(); }
const std::string& Component::name() const { return gameObject_->name; }

const std::string& Component::TypeName() const {
  static const std::string kUnregistered = "Component";
  return typeInfo_ != nullptr ? typeInfo_->name : kUnregistered;
}

// The flag changes before the scene is told, so the scene finds the new state; setting the value
// it already has notifies nobody.
void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  scene().NotifyEnabled(*this);
}

// Tests gameObject_ first, so a component that is not attached yet gets false instead of a null
// dereference.
bool Component::isEnabledInHierarchy() const {
  return gameObject_ != nullptr && enabled_ && !destroyPending_ && gameObject_->activeInHierarchy() &&
         !gameObject_->destroyPending();
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && awoken_ && !destroyPending_ && gameObject_->activeInHierarchy() && !gameObject_->destroyPending();
}

void Component::Invoke(const std::string& operation, float seconds) { scene().invokes().Invoke(*this, operation, seconds); }

void Component::InvokeRepeating(const std::string& operation, float firstDelay, float period) {
  scene().invokes().Invoke(*this, operation, firstDelay, period);
}

void Component::CancelInvoke() { scene().invokes().Cancel(*this); }
void Component::CancelInvoke(const std::string& operation) { scene().invokes().Cancel(*this, operation); }
bool Component::IsInvoking(const std::string& operation) const { return scene().invokes().IsInvoking(*this, operation); }

void Component::StartTask(Task task) {
  // An inactive object runs no tasks, as it runs no handlers.
  if (!gameObject_->activeInHierarchy()) return;
  scene().tasks().Start(*this, std::move(task));
}

void Component::StopAllTasks() { scene().tasks().StopAll(*this); }
bool Component::HasRunningTasks() const { return scene().tasks().CountFor(*this) > 0; }

void Component::Destroy(GameObject* object) {
  if (object != nullptr) object->scene().Destroy(*object);
}

void Component::Destroy(Component* component) {
  if (component != nullptr) component->scene().Destroy(*component);
}

void Component::DontDestroyOnLoad(GameObject* object) {
  if (object == nullptr) return;
  // The mark goes on the topmost ancestor alone: called for Body in Player/Root/Body, the loop
  // climbs to Player and sets the flag there.
  Transform* t = &object->transform();
  while (t->parent() != nullptr) t = t->parent();
  t->gameObject().dontDestroyOnLoad_ = true;
}

}  // namespace tumble
