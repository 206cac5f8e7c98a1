/*
 * Collects one finger's drag between updates and publishes it as virtual axis values.
 * OnPointerDown claims the pointer, OnDrag adds to pending_, and Update sends the sum and zeroes
 * it, so no movement counts twice. Release clears the axes and drops whatever was not yet sent.
 */
#include "platform/ui/TouchLookPad.h"

#include "platform/input/Input.h"

namespace tumble {

void TouchLookPad::OnPointerDown(const PointerEventData& eventData) {
  if (pointer_ >= 0) return;
  pointer_ = eventData.pointerId;
  pending_ = Vector2::Zero();
}

void TouchLookPad::OnDrag(const PointerEventData& eventData) {
  if (eventData.pointerId == pointer_) pending_ += eventData.delta;
}

void TouchLookPad::OnPointerUp(const PointerEventData& eventData) {
  if (eventData.pointerId == pointer_) Release();
}

void TouchLookPad::Update() {
  if (pointer_ < 0) return;
  // Set even when 0: a resting finger must not let the real mouse's motion through.
  if (!horizontalAxis.empty()) Input::SetVirtualAxis(horizontalAxis, pending_.x * sensitivity);
  // Screen y grows downward, hence the minus: 20 pixels up at sensitivity 0.1 give +2.
  if (!verticalAxis.empty()) Input::SetVirtualAxis(verticalAxis, -pending_.y * sensitivity);
  pending_ = Vector2::Zero();
}

void TouchLookPad::OnDisable() { Release(); }

void TouchLookPad::Release() {
  // Without this, disabling an idle pad would clear axes it does not hold.
  if (pointer_ < 0) return;
  pointer_ = -1;
  pending_ = Vector2::Zero();
  if (!horizontalAxis.empty()) Input::ClearVirtualAxis(horizontalAxis);
  if (!verticalAxis.empty()) Input::ClearVirtualAxis(verticalAxis);
}

void TouchLookPad::Reflect(TypeBuilder<TouchLookPad>& t) {
  t.Field("horizontalAxis", &TouchLookPad::horizontalAxis)
      .Field("verticalAxis", &TouchLookPad::verticalAxis)
      .Field("sensitivity", &TouchLookPad::sensitivity)
      .Property("held", &TouchLookPad::held);
}

}  // namespace tumble
