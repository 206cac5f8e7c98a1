#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/SceneSystem.h"

namespace tumble {

class InvokeScheduler;
class TaskScheduler;

// Owns every game object of one loaded scene, runs their handlers in the frame order, and
// hosts the scene's systems. Structural changes (destroys) wait for the end of the frame.
class Scene {
 public:
  explicit Scene(std::string name = "scene");
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  // Goes up with every scene made: while a scene loads, the one it replaces still runs,
  // and the higher number tells which is the newer.
  std::uint64_t serial() const { return serial_; }
  // The assets folder the scene was loaded from, where its relative addresses point (a
  // video player's file); empty for a scene built in code until it is set.
  const std::string& assetRoot() const { return assetRoot_; }
  void SetAssetRoot(std::string folder) { assetRoot_ = std::move(folder); }

  GameObject& CreateGameObject(const std::string& objectName, Transform* parent = nullptr);
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  void FlushDestroys();

  // Object by path from the roots ("Player/Root/Body"), active or not.
  GameObject* Find(std::string_view path) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  // Every live object, roots first then children, in hierarchy order.
  std::vector<GameObject*> AllObjects(bool includeInactive = true) const;

  template <class T>
  T* FindFirstObjectByType() const {
    for (GameObject* root : roots_) {
      if (T* found = root->GetComponentInChildren<T>(false)) return found;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsByType() const {
    std::vector<T*> out;
    for (GameObject* root : roots_) {
      auto part = root->GetComponentsInChildren<T>(false);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  // The scene's system of type T, made on first use.
  template <class T>
  T& System() {
    auto it = systems_.find(std::type_index(typeid(T)));
    if (it != systems_.end()) return static_cast<T&>(*it->second);
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    systems_.emplace(std::type_index(typeid(T)), std::move(owned));
    systemOrder_.push_back(&ref);
    return ref;
  }
  template <class T>
  T* FindSystem() const {
    auto it = systems_.find(std::type_index(typeid(T)));
    return it != systems_.end() ? static_cast<T*>(it->second.get()) : nullptr;
  }

  InvokeScheduler& invokes() { return *invokes_; }
  TaskScheduler& tasks() { return *tasks_; }

  // The pieces of one frame, in the order SceneRunner calls them.
  void RunStarts();
  void RunFixedUpdate();
  void RunSimulate(float fixedDelta);
  void RunUpdate();
  void RunLateFrame(float deltaTime);
  void RunDrawGizmos();

  // Calls fn, turning a ScriptError into one log line naming the component and its object.
  static void Guard(Component& component, const char* handler, const std::function<void()>& fn);
  // Sends a handler to every live, active, enabled component, in hierarchy order.
  void Broadcast(const char* handler, const std::function<void(Component&)>& fn);

  // While suspended, new components wait for ActivatePending to get Awake/OnEnable:
  // the scene loader sets every field before any component wakes.
  void SuspendLifecycle() { ++suspended_; }
  void ResumeLifecycle();

  // Moves objects kept with DontDestroyOnLoad into another scene.
  void TransferKeptObjects(Scene& target);

  void OnParentChanged(GameObject& object);
  void RefreshActive(GameObject& object);
  void NotifyEnabled(Component& component);
  void Wake(Component& component);

 private:
  void DestroyNow(GameObject& object);
  void RefreshActiveRecursive(GameObject& object, bool parentActive);
  void CollectLive(std::vector<Component*>& out) const;

  std::string name_;
  std::uint64_t serial_;
  std::string assetRoot_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<GameObject*> pendingObjectDestroys_;
  std::vector<Component*> pendingComponentDestroys_;
  std::vector<std::pair<Component*, ObjectHandle>> pendingWake_;
  std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
  std::vector<SceneSystem*> systemOrder_;
  std::unique_ptr<InvokeScheduler> invokes_;
  std::unique_ptr<TaskScheduler> tasks_;
  std::vector<Component*> scratch_;
  int suspended_ = 0;
};

template <class T>
T* Component::FindFirstObjectByType() const {
  return scene().FindFirstObjectByType<T>();
}

}  // namespace tumble
