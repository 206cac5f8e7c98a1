/*
 * Attaches components to a game object, reports changes of its active flag to the scene, and
 * builds its path by climbing the parents.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Scene.h"
#include "platform/reflect/TypeRegistry.h"

namespace tumble {

GameObject::GameObject(Scene& scene, std::string objectName) : name(std::move(objectName)), scene_(&scene) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  scene_->RefreshActive(*this);
}

Component* GameObject::Attach(std::unique_ptr<Component> component, const TypeInfo* type) {
  Component* raw = component.get();
  raw->gameObject_ = this;
  // Without a given type, the registry is asked for the component's dynamic type; the result may
  // be null.
  raw->typeInfo_ = type != nullptr ? type : TypeRegistry::Instance().Find(std::type_index(typeid(*raw)));
  if (raw->typeInfo_ != nullptr) {
    for (const FieldInfo& f : raw->typeInfo_->fields) {
      if (f.stampName) f.stampName(*raw);
    }
  }
  components_.push_back(std::move(component));
  // Waking comes last, once owner, type and field names are set and the object owns the component.
  if (activeInHierarchy_) scene_->Wake(*raw);
  return raw;
}

std::string GameObject::Path() const {
  std::string path = name;
  for (Transform* p = transform_ != nullptr ? transform_->parent() : nullptr; p != nullptr; p = p->parent()) {
    path = p->gameObject().name + "/" + path;
  }
  return path;
}

}  // namespace tumble
