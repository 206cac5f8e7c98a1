#pragma once

#include <string>

#include "platform/core/Ref.h"
#include "platform/core/Vector2.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"
#include "platform/ui/RectTransform.h"

namespace tumble {

// An on-screen movement stick: the finger's offset from the centre of this object's
// rectangle, over its radius (half the shorter side) and held within the circle, drives
// two virtual axes in -1..1 (up is positive, as on the keyboard). Releasing clears them,
// handing the axes back to the keyboard. The knob, if set, follows the finger.
class TouchStick : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  Ref<RectTransform> knob;

  // The last value sent, x right and y up; zero when released.
  Vector2 value() const { return value_; }

  void OnPointerDown(const PointerEventData& eventData) override;
  void OnDrag(const PointerEventData& eventData) override;
  void OnPointerUp(const PointerEventData& eventData) override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<TouchStick>& t);

 private:
  void Follow(Vector2 screenPoint);
  void Release();

  int pointer_ = -1;
  Vector2 value_;
};

}  // namespace tumble
