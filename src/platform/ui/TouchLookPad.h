#pragma once

#include <string>

#include "platform/core/Vector2.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"

namespace tumble {

// An on-screen area that turns a finger's drag into the mouse-motion axes: each frame
// the drag's pixels since the previous frame times sensitivity (upward drag positive on
// the vertical axis, as with the mouse), 0 while the finger rests, cleared on release.
class TouchLookPad : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
 public:
  std::string horizontalAxis = "Mouse X";
  std::string verticalAxis = "Mouse Y";
  float sensitivity = 0.1f;

  bool held() const { return pointer_ >= 0; }

  void OnPointerDown(const PointerEventData& eventData) override;
  void OnDrag(const PointerEventData& eventData) override;
  void OnPointerUp(const PointerEventData& eventData) override;
  // The pointer events of a frame come before Update, so the frame's drag is complete.
  void Update() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<TouchLookPad>& t);

 private:
  void Release();

  int pointer_ = -1;
  Vector2 pending_;
};

}  // namespace tumble
