/*
 * Holds a named object's components and finds them by type on the object itself, down through its
 * children or up through its parents. Lookups use dynamic_cast, so a base class matches too, and
 * they pass over components whose destruction is pending. The object owns its components but only
 * points to its scene and transform. The templates that walk the hierarchy are defined after
 * Transform.h is included, because they need the complete Transform type.
 */
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/ObjectMemory.h"

namespace tumble {

class Scene;
class Transform;

class GameObject : public Object {
 public:
  TUMBLE_OBJECT_MEMORY

  GameObject(Scene& scene, std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Scene& scene() const { return *scene_; }
  // transform_ starts out null, so this may be called only after it has been set.
  Transform& transform() const { return *transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);
  bool CompareTag(const std::string& t) const { return tag == t; }
  bool destroyPending() const { return destroyPending_; }

  // The raw pointer is taken before ownership moves into Attach. On an active object Attach has
  // already called Scene::Wake when this returns, so whatever the caller sets on the result comes
  // after waking.
  template <class T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    Attach(std::move(owned), nullptr);
    return raw;
  }
  // Attaches a component made elsewhere (scene loading, reflection).
  Component* Attach(std::unique_ptr<Component> component, const TypeInfo* type);

  // With several matches the one attached first wins.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyPending_) return t;
    }
    return nullptr;
  }
  // This object and its descendants in hierarchy order; inactive ones only on request.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // Gathers the whole subtree and takes the first match, so a component on this object comes
  // before those of its children.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    auto all = GetComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // The path from the scene root, "Player/Root/Body", as scene files name objects.
  std::string Path() const;

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;

  Scene* scene_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  // SetActive writes only this flag, then calls the scene's RefreshActive; lookups and Attach read
  // activeInHierarchy_ instead.
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool dontDestroyOnLoad_ = false;
};

}  // namespace tumble

#include "platform/core/Transform.h"

namespace tumble {

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
  // Returning here skips the children of an inactive object as well.
  if (!includeInactive && !activeInHierarchy_) return;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyPending_) out.push_back(t);
  }
  // Depth first, parents before children: if A has children B and D, and B has child C, the order
  // is A, B, C, D.
  for (Transform* child : transform_->children()) child->gameObject().CollectInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
  // Starts at this object, so its own component wins over an ancestor's; inactive objects are
  // searched too.
  for (Transform* t = transform_; t != nullptr; t = t->parent()) {
    if (T* c = t->gameObject().GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

}  // namespace tumble
