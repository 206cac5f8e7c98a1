/*
 * Holds a virtual axis at 1 and tints its graphic while one pointer presses it. OnPointerDown
 * claims the pointer; OnPointerUp or OnDisable ends the hold through Release.
 */
#include "platform/ui/TouchButton.h"

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Graphic.h"

namespace tumble {

void TouchButton::OnPointerDown(const PointerEventData& eventData) {
  // A second finger is ignored, so lifting it cannot end the first one's hold.
  if (pointer_ >= 0) return;
  pointer_ = eventData.pointerId;
  if (!axis.empty()) Input::SetVirtualAxis(axis, 1.0f);
  if (Graphic* g = GetComponent<Graphic>()) g->tint = pressedTint;
}

void TouchButton::OnPointerUp(const PointerEventData& eventData) {
  if (eventData.pointerId == pointer_) Release();
}

void TouchButton::OnDisable() { Release(); }

void TouchButton::Release() {
  if (pointer_ < 0) return;
  pointer_ = -1;
  if (!axis.empty()) Input::ClearVirtualAxis(axis);
  if (Graphic* g = GetComponent<Graphic>()) g->tint = Color::White();
}

void TouchButton::Reflect(TypeBuilder<TouchButton>& t) {
  t.Field("axis", &TouchButton::axis).Field("pressedTint", &TouchButton::pressedTint).Property("held", &TouchButton::held);
}

}  // namespace tumble
