/*
 * Runs the life of a scene's objects: it creates them, passes handlers to their components and
 * frees what was destroyed. objects_ owns the objects, while roots_ and the transforms' children_
 * are raw links that form the tree, so a change to one must be matched in the other. Wake,
 * NotifyEnabled and RefreshActive drive Awake, OnEnable and OnDisable from flags kept on each
 * component. The handler passes collect live components first and then call them through Guard.
 * Destroy only queues a request, and FlushDestroys does the freeing.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <exception>

#include "platform/core/Debug.h"
#include "platform/core/ProfileScope.h"
#include "platform/core/ScriptError.h"
#include "platform/core/Transform.h"
#include "platform/tasks/InvokeScheduler.h"
#include "platform/tasks/TaskScheduler.h"

namespace tumble {

namespace {

std::uint64_t NextSceneSerial() {
  static std::uint64_t next = 0;
  return ++next;
}

}  // namespace

Scene::Scene(std::string name)
    : name_(std::move(name)),
      serial_(NextSceneSerial()),
      invokes_(std::make_unique<InvokeScheduler>()), tasks_(std::make_unique<TaskScheduler>()) {}

Scene::~Scene() {
  // Tasks and calls first: their frames may point at components. Empty schedulers stay
  // for the OnDisable handlers below, which may stop their tasks or cancel their calls.
  tasks_ = std::make_unique<TaskScheduler>();
  invokes_ = std::make_unique<InvokeScheduler>();
  // Components may talk to systems while they go (bodies leave the physics world).
  for (auto& o : objects_) {
    for (auto& c : o->components_) {
      if (c->enableNotified_) {
        c->enableNotified_ = false;
        Guard(*c, "OnDisable", [&] { c->OnDisable(); });
      }
    }
  }
  // Every component goes before the first game object does, so a component's destructor still
  // finds all the objects; the systems outlast both.
  for (auto& o : objects_) o->components_.clear();
  objects_.clear();
  systemOrder_.clear();
  systems_.clear();
}

GameObject& Scene::CreateGameObject(const std::string& objectName, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, objectName));
  GameObject& object = *objects_.back();
  object.transform_ = object.AddComponent<Transform>();
  if (parent != nullptr) {
    object.transform_->parent_ = parent;
    parent->children_.push_back(object.transform_);
    object.activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
  } else {
    roots_.push_back(&object);
  }
  return object;
}

void Scene::Destroy(GameObject& object) {
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  pendingObjectDestroys_.push_back(&object);
}

void Scene::Destroy(Component& component) {
  // The transform can't be destroyed alone, because the tree walks here dereference transform_
  // without a test.
  if (component.destroyPending_ || &component == component.gameObject_->transform_) return;
  component.destroyPending_ = true;
  pendingComponentDestroys_.push_back(&component);
}

void Scene::FlushDestroys() {
  // Repeats until both lists are empty, since an OnDisable called below may ask for more destroys.
  // Each list is moved out first, so new requests don't disturb the loop over it.
  while (!pendingComponentDestroys_.empty() || !pendingObjectDestroys_.empty()) {
    auto components = std::move(pendingComponentDestroys_);
    pendingComponentDestroys_.clear();
    for (Component* c : components) {
      if (c->enableNotified_) {
        c->enableNotified_ = false;
        Guard(*c, "OnDisable", [&] { c->OnDisable(); });
      }
      tasks_->StopAll(*c);
      invokes_->Cancel(*c);
      auto& list = c->gameObject_->components_;
      list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }), list.end());
    }
    auto objects = std::move(pendingObjectDestroys_);
    pendingObjectDestroys_.clear();
    for (GameObject* o : objects) {
      // A parent destroyed in the same flush already took this one with it.
      const bool alive = std::any_of(objects_.begin(), objects_.end(), [o](const auto& p) { return p.get() == o; });
      // Judged by address only, as o may already be freed.
      if (alive) DestroyNow(*o);
    }
  }
}

// Takes the whole subtree along. All OnDisable calls come before anything is freed, so those
// handlers can still reach the rest of the subtree. Only the top object is unlinked, since the
// other links lie inside the doomed set.
void Scene::DestroyNow(GameObject& object) {
  std::vector<GameObject*> doomed;
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    doomed.push_back(o);
    for (Transform* child : o->transform_->children_) stack.push_back(&child->gameObject());
  }
  for (GameObject* o : doomed) {
    for (auto& c : o->components_) {
      if (c->enableNotified_) {
        c->enableNotified_ = false;
        Guard(*c, "OnDisable", [&] { c->OnDisable(); });
      }
      tasks_->StopAll(*c);
      invokes_->Cancel(*c);
    }
  }
  if (Transform* parent = object.transform_->parent_) {
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), object.transform_), siblings.end());
  } else {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &object), roots_.end());
  }
  for (GameObject* o : doomed) o->components_.clear();
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                [&](const auto& p) {
                                  return std::find(doomed.begin(), doomed.end(), p.get()) != doomed.end();
                                }),
                 objects_.end());
}

// For "Player/Root/Body" the head is "Player" and the root's transform looks up "Root/Body". A
// miss moves on to the next root, so roots sharing a name are tried in turn.
GameObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (GameObject* root : roots_) {
    if (root->name != head) continue;
    if (slash == std::string_view::npos) return root;
    if (Transform* t = root->transform_->Find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

std::vector<GameObject*> Scene::AllObjects(bool includeInactive) const {
  std::vector<GameObject*> out;
  // Pushed in reverse so the stack pops in order: roots A and B, with C and D under A, come out as
  // A, C, D, B.
  std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!includeInactive && !o->activeInHierarchy_) continue;
    out.push_back(o);
    const auto& kids = o->transform_->children_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  return out;
}

void Scene::CollectLive(std::vector<Component*>& out) const {
  out.clear();
  for (GameObject* o : AllObjects(false)) {
    if (o->destroyPending_) continue;
    for (const auto& c : o->components_) {
      if (c->awoken_ && c->enabled_ && !c->destroyPending_) out.push_back(c.get());
    }
  }
}

// Keeps a throwing handler from ending the caller's pass: the error is logged and the next
// component gets its turn. Apart from ScriptError, only exceptions derived from std::exception are
// caught.
void Scene::Guard(Component& component, const char* handler, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ScriptError& e) {
    Debug::LogError(component.TypeName() + " on '" + component.gameObject().Path() + "' stopped in " + handler +
                    ": " + e.what());
  } catch (const std::exception& e) {
    Debug::LogError(component.TypeName() + " on '" + component.gameObject().Path() + "' failed in " + handler +
                    ": " + e.what());
  }
}

void Scene::Broadcast(const char* handler, const std::function<void(Component&)>& fn) {
  std::vector<Component*> live;
  CollectLive(live);
  // Handles are copied while the components still live, so the test below can run before c is
  // read. Components added during the pass aren't in the list and wait for the next one.
  std::vector<ObjectHandle> handles;
  handles.reserve(live.size());
  for (Component* c : live) handles.push_back(c->handle());
  for (size_t i = 0; i < live.size(); ++i) {
    Component* c = live[i];
    // Earlier handlers of this pass may have destroyed or deactivated it.
    if (!Object::IsAlive(handles[i]) || !c->isActiveAndEnabled()) continue;
    Guard(*c, handler, [&] { fn(*c); });
  }
}

void Scene::RunStarts() {
  std::vector<Component*> live;
  CollectLive(live);
  for (Component* c : live) {
    if (c->started_ || !c->isActiveAndEnabled()) continue;
    // Set before the call, so a Start that throws is not tried again.
    c->started_ = true;
    Guard(*c, "Start", [&] { c->Start(); });
  }
}

void Scene::RunFixedUpdate() {
  Broadcast("FixedUpdate", [](Component& c) {
    if (c.started_) c.FixedUpdate();
  });
}

void Scene::RunSimulate(float fixedDelta) {
  {
    // The physics world is the system that simulates; its own stages nest in this one.
    ProfileScope timed("physics");
    for (SceneSystem* s : systemOrder_) s->Simulate(fixedDelta);
  }
  // The block above has closed its scope, so contacts is timed beside physics, not inside it. No
  // system reaches AfterSimulate until all of them have simulated.
  ProfileScope timed("contacts");
  for (SceneSystem* s : systemOrder_) s->AfterSimulate();
}

void Scene::RunUpdate() {
  RunStarts();
  Broadcast("Update", [](Component& c) { c.Update(); });
}

void Scene::RunLateFrame(float deltaTime) {
  for (SceneSystem* s : systemOrder_) s->LateFrame(deltaTime);
}

void Scene::RunDrawGizmos() {
  Broadcast("OnDrawGizmos", [](Component& c) { c.OnDrawGizmos(); });
}

// Suspensions nest, so only the last matching call wakes anything. The handle is tested before c
// is read. A component on an inactive object is dropped from the queue here, and
// RefreshActiveRecursive wakes it when the object turns active.
void Scene::ResumeLifecycle() {
  if (--suspended_ > 0) return;
  auto pending = std::move(pendingWake_);
  pendingWake_.clear();
  for (auto [c, h] : pending) {
    if (Object::IsAlive(h) && !c->destroyPending_ && c->gameObject_->activeInHierarchy_) Wake(*c);
  }
}

// Awake runs once, even for a disabled component, and NotifyEnabled then decides on OnEnable from
// the state Awake left. Whether the object is active isn't tested before Awake, so callers must
// check it.
void Scene::Wake(Component& c) {
  if (suspended_ > 0) {
    pendingWake_.emplace_back(&c, c.handle());
    return;
  }
  if (!c.awoken_) {
    c.awoken_ = true;
    Guard(c, "Awake", [&] { c.Awake(); });
  }
  NotifyEnabled(c);
}

// enableNotified_ holds what the component was last told, so OnEnable and OnDisable alternate
// however often this is called. It changes before the handler runs, so a nested call sees the new
// state.
void Scene::NotifyEnabled(Component& c) {
  if (!c.awoken_) return;
  const bool shouldBeEnabled = c.enabled_ && c.gameObject_->activeInHierarchy_ && !c.destroyPending_;
  if (shouldBeEnabled && !c.enableNotified_) {
    c.enableNotified_ = true;
    Guard(c, "OnEnable", [&] { c.OnEnable(); });
  } else if (!shouldBeEnabled && c.enableNotified_) {
    c.enableNotified_ = false;
    Guard(c, "OnDisable", [&] { c.OnDisable(); });
  }
}

void Scene::RefreshActive(GameObject& object) {
  Transform* parent = object.transform_->parent_;
  RefreshActiveRecursive(object, parent == nullptr || parent->gameObject().activeInHierarchy_);
}

void Scene::RefreshActiveRecursive(GameObject& object, bool parentActive) {
  const bool now = parentActive && object.activeSelf_;
  const bool was = object.activeInHierarchy_;
  // Stored before the handlers run, because NotifyEnabled reads it to choose between OnEnable and
  // OnDisable.
  object.activeInHierarchy_ = now;
  if (now != was) {
    // Components may add or remove siblings from their handlers: walk a copy.
    std::vector<Component*> comps;
    for (auto& c : object.components_) comps.push_back(c.get());
    for (Component* c : comps) {
      if (now) {
        if (c->awoken_) {
          NotifyEnabled(*c);
        } else {
          Wake(*c);
        }
      } else {
        NotifyEnabled(*c);
        // Comes after OnDisable, so tasks started by that handler are covered too. Scheduled
        // invokes are not cancelled here, unlike in a destroy.
        tasks_->StopAll(*c);
      }
    }
  }
  std::vector<Transform*> kids = object.transform_->children_;
  for (Transform* child : kids) RefreshActiveRecursive(child->gameObject(), now);
}

void Scene::OnParentChanged(GameObject& object) {
  Transform* parent = object.transform_->parent_;
  auto it = std::find(roots_.begin(), roots_.end(), &object);
  if (parent == nullptr && it == roots_.end()) roots_.push_back(&object);
  if (parent != nullptr && it != roots_.end()) roots_.erase(it);
  // Systems hear of the move before RefreshActive, which may run OnEnable or OnDisable handlers
  // that use them.
  for (SceneSystem* system : systemOrder_) system->OnParentChanged(object);
  RefreshActive(object);
}

void Scene::TransferKeptObjects(Scene& target) {
  // Collected first, because the loop below edits roots_.
  std::vector<GameObject*> kept;
  for (GameObject* root : roots_) {
    if (root->dontDestroyOnLoad_ && !root->destroyPending_) kept.push_back(root);
  }
  std::vector<const Component*> movedComponents;
  for (GameObject* root : kept) {
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      subtree.push_back(o);
      for (Transform* child : o->transform_->children_) stack.push_back(&child->gameObject());
    }
    for (GameObject* o : subtree) {
      for (const auto& c : o->components_) movedComponents.push_back(c.get());
      auto it = std::find_if(objects_.begin(), objects_.end(), [o](const auto& p) { return p.get() == o; });
      o->scene_ = &target;
      // Only ownership moves: the object keeps its address and handle, so references to it stay
      // valid. The search result is used without a test, so this scene must own every object in
      // the subtree.
      target.objects_.push_back(std::move(*it));
      objects_.erase(it);
    }
    roots_.erase(std::remove(roots_.begin(), roots_.end(), root), roots_.end());
    target.roots_.push_back(root);
  }
  tasks_->MoveTo(*target.tasks_, movedComponents);
  invokes_->MoveTo(*target.invokes_, movedComponents);
}

}  // namespace tumble
