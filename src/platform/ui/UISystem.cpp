#include "platform/ui/UISystem.h"

#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IBeginDragHandler.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IEndDragHandler.h"
#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"
#include "platform/ui/RectTransform.h"

namespace tumble {

namespace {

template <class H>
bool Handles(const GameObject& o) {
  for (const auto& c : o.components()) {
    if (dynamic_cast<H*>(c.get()) != nullptr && c->isActiveAndEnabled()) return true;
  }
  return false;
}

// The nearest object from `from` up to its canvas with an enabled handler of type H.
template <class... H>
GameObject* FindHandler(GameObject* from) {
  for (Transform* t = from != nullptr ? &from->transform() : nullptr; t != nullptr; t = t->parent()) {
    GameObject& o = t->gameObject();
    if ((Handles<H>(o) || ...)) return &o;
    if (o.GetComponent<Canvas>() != nullptr) break;
  }
  return nullptr;
}

template <class H>
void Send(GameObject* target, const char* handler, const PointerEventData& data, void (H::*method)(const PointerEventData&)) {
  if (target == nullptr || !target->activeInHierarchy()) return;
  // A handler may add or remove components: call the ones there when the event came.
  std::vector<Component*> receivers;
  for (const auto& c : target->components()) {
    if (dynamic_cast<H*>(c.get()) != nullptr) receivers.push_back(c.get());
  }
  for (Component* c : receivers) {
    if (!c->isActiveAndEnabled()) continue;
    H* h = dynamic_cast<H*>(c);
    Scene::Guard(*c, handler, [&] { (h->*method)(data); });
  }
}

}  // namespace

GameObject* UISystem::Raycast(Vector2 p) const {
  const std::vector<Graphic*> graphics = Canvas::CollectGraphics(scene_);
  for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
    const Graphic* g = *it;
    if (!g->raycastTarget) continue;
    const Rect2D r = g->WorldRect();
    if (p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height) return &g->gameObject();
  }
  return nullptr;
}

bool UISystem::IsPointerOverUI(int pointerId) const {
  const auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.overUi;
}

void UISystem::ProcessPointers() {
  // The handlers may change the scene, not this frame's events: iterate a copy.
  const std::vector<PointerEvent> events = Input::pointerEvents();
  for (const PointerEvent& e : events) {
    switch (e.type) {
      case PointerEventType::Down:
        Down(e);
        break;
      case PointerEventType::Move:
        Move(e);
        break;
      case PointerEventType::Up:
        Up(e);
        break;
    }
  }
  const std::vector<InputSystem::Click> clicks = Input::System().clicks();
  for (const InputSystem::Click& c : clicks) Click(c.objectPath, c.pointerId);
}

void UISystem::Click(const std::string& objectPath, int pointerId) {
  GameObject* object = scene_.Find(objectPath);
  if (object == nullptr || !object->activeInHierarchy() || object->GetComponent<RectTransform>() == nullptr) {
    Debug::LogError("scripted click: '" + objectPath + "' is not an active UI object of scene '" + scene_.name() + "'");
    return;
  }
  const Rect2D r = RectTransform::WorldRectOf(*object);
  const Vector2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
  Down(PointerEvent{pointerId, PointerEventType::Down, centre.x, centre.y});
  Up(PointerEvent{pointerId, PointerEventType::Up, centre.x, centre.y});
}

void UISystem::Down(const PointerEvent& e) {
  // A down for a pointer we think is held: its up never arrived (a scene switch, a window
  // that swallowed it). End the old press so nothing stays held.
  if (pointers_.count(e.id) != 0) Up(e);
  GameObject* hit = Raycast(e.position());
  PointerState& s = pointers_[e.id];
  s = PointerState{};
  s.pressPosition = s.lastPosition = e.position();
  s.overUi = hit != nullptr;
  GameObject* press = FindHandler<IPointerDownHandler>(hit);
  s.press = press;
  s.click = FindHandler<IPointerClickHandler>(hit);
  s.drag = FindHandler<IBeginDragHandler, IDragHandler, IEndDragHandler>(hit);
  const PointerEventData data{e.id, e.position(), Vector2::Zero(), e.position(), false};
  Send(press, "OnPointerDown", data, &IPointerDownHandler::OnPointerDown);
}

void UISystem::Move(const PointerEvent& e) {
  const auto it = pointers_.find(e.id);
  if (it == pointers_.end()) return;
  PointerState& s = it->second;
  PointerEventData data{e.id, e.position(), e.position() - s.lastPosition, s.pressPosition, s.dragging};
  s.lastPosition = e.position();
  GameObject* drag = s.drag.TryGet();
  if (drag == nullptr) return;
  if (!s.dragging) {
    if (Vector2::Distance(e.position(), s.pressPosition) < kDragThreshold) return;
    s.dragging = data.dragging = true;
    // A drag is no tap: an element that both drags and clicks (a steering surface with a
    // jump tap) must not click at the end of every drag.
    s.eligibleForClick = false;
    if (GameObject* press = s.press.TryGet(); press != nullptr && press != drag) {
      Send(press, "OnPointerUp", data, &IPointerUpHandler::OnPointerUp);
      s.press = nullptr;
    }
    Send(drag, "OnBeginDrag", data, &IBeginDragHandler::OnBeginDrag);
  }
  Send(drag, "OnDrag", data, &IDragHandler::OnDrag);
}

void UISystem::Up(const PointerEvent& e) {
  const auto it = pointers_.find(e.id);
  if (it == pointers_.end()) return;
  // Handlers may press again (not this pointer) and so change the map: work on a copy.
  const PointerState s = it->second;
  pointers_.erase(it);
  const PointerEventData data{e.id, e.position(), e.position() - s.lastPosition, s.pressPosition, s.dragging};
  Send(s.press.TryGet(), "OnPointerUp", data, &IPointerUpHandler::OnPointerUp);
  if (GameObject* click = s.click.TryGet(); click != nullptr && s.eligibleForClick) {
    if (FindHandler<IPointerClickHandler>(Raycast(e.position())) == click) {
      Send(click, "OnPointerClick", data, &IPointerClickHandler::OnPointerClick);
    }
  }
  if (s.dragging) Send(s.drag.TryGet(), "OnEndDrag", data, &IEndDragHandler::OnEndDrag);
}

}  // namespace tumble
