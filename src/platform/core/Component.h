#pragma once

#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace tumble {

class GameObject;
class Transform;
class Scene;
class Collider;
struct Collision;
struct TypeInfo;
class Task;

// A behaviour attached to a game object. The engine calls the handlers below; only
// enabled components of objects active in the hierarchy get calls. Components own no
// objects: the scene creates and destroys everything.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  Scene& scene() const;
  const std::string& name() const;
  const TypeInfo* typeInfo() const { return typeInfo_; }
  // The registered type name, or "Component" for types built in code without reflection.
  const std::string& TypeName() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;
  // Enabled, on an object active in the hierarchy, and not being destroyed; unlike
  // isActiveAndEnabled also true before Awake, while a loading scene wakes in file order.
  bool isEnabledInHierarchy() const;

  // Handlers, called by the engine.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  // Debug drawing, called each frame while the inspector's debug drawing is on.
  virtual void OnDrawGizmos() {}

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* FindFirstObjectByType() const;

  // Delayed and repeating calls of an operation by its registered name.
  void Invoke(const std::string& operation, float seconds);
  void InvokeRepeating(const std::string& operation, float firstDelay, float period);
  void CancelInvoke();
  void CancelInvoke(const std::string& operation);
  bool IsInvoking(const std::string& operation) const;

  // Coroutine tasks owned by this component; dropped when its object goes inactive.
  void StartTask(Task task);
  void StopAllTasks();
  bool HasRunningTasks() const;

  static void Destroy(GameObject* object);
  static void Destroy(Component* component);
  static void DontDestroyOnLoad(GameObject* object);

 private:
  friend class GameObject;
  friend class Scene;

  GameObject* gameObject_ = nullptr;
  const TypeInfo* typeInfo_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyPending_ = false;
  // Whether OnEnable has run without a matching OnDisable.
  bool enableNotified_ = false;
};

}  // namespace tumble
