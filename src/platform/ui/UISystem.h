#pragma once

#include <map>

#include "platform/core/Ref.h"
#include "platform/core/SceneSystem.h"
#include "platform/core/Vector2.h"
#include "platform/input/PointerEvent.h"

namespace tumble {

class GameObject;
class Scene;

// Routes the frame's pointer events (mouse, touch fingers, scripted pointers: all of
// Input::pointerEvents()) to the scene's UI. The app calls ProcessPointers right after
// Input::Update and before the scene's frame, headless too, so handlers see the same
// input snapshot as Update and can set virtual axes for the next one.
//
// A press goes to the topmost raycast-target graphic under the pointer (canvases by
// sortOrder, then hierarchy order); each event goes to the nearest object from there up
// to the canvas that has a component handling it, to every such component on it:
//   down  → IPointerDownHandler; the pointer's press belongs to that object until up;
//   move  → once the pointer is kDragThreshold pixels from where it went down, the
//           nearest drag handler from the pressed graphic up gets OnBeginDrag, then
//           OnDrag for that move and every later one. A drag taken by another object
//           than the press ends the press (OnPointerUp);
//   up    → OnPointerUp to the press's object, OnPointerClick when the pointer never
//           dragged and is still over the object that took the click, OnEndDrag to the
//           drag's object. A press that became a drag never clicks, on any object.
// Each pointer is tracked on its own, so fingers work the stick and a button together.
// A scripted click (Input's clicks()) is a down and an up of its pointer at the centre of
// the named object's rectangle, routed like the rest: a control under another screen's
// graphics is not clicked.
// Handlers run under Scene::Guard: a missing reference logs one line and routing goes on.
class UISystem : public SceneSystem {
 public:
  static constexpr float kDragThreshold = 5.0f;

  explicit UISystem(Scene& scene) : scene_(scene) {}

  void ProcessPointers();
  // The object of the topmost raycast-target graphic under the point, or nullptr.
  GameObject* Raycast(Vector2 screenPoint) const;
  // Whether this pointer is down and went down on a UI raycast target, for game code that
  // reads the pointer directly and should leave presses on the UI alone.
  bool IsPointerOverUI(int pointerId) const;

 private:
  struct PointerState {
    Ref<GameObject> press;
    Ref<GameObject> click;
    Ref<GameObject> drag;
    Vector2 pressPosition;
    Vector2 lastPosition;
    bool overUi = false;
    bool dragging = false;
    bool eligibleForClick = true;
  };

  void Down(const PointerEvent& e);
  void Move(const PointerEvent& e);
  void Up(const PointerEvent& e);
  void Click(const std::string& objectPath, int pointerId);

  Scene& scene_;
  std::map<int, PointerState> pointers_;
};

}  // namespace tumble
