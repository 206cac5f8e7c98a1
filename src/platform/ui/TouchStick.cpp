/*
 * Turns a finger's position into two axis values and a knob offset. OnPointerDown claims the
 * pointer and calls Follow at once, so a press away from the centre counts before any drag.
 * Release, on pointer up or disable, undoes all of it.
 */
#include "platform/ui/TouchStick.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransformUtility.h"

namespace tumble {

void TouchStick::OnPointerDown(const PointerEventData& eventData) {
  if (pointer_ >= 0) return;
  pointer_ = eventData.pointerId;
  Follow(eventData.position);
}

void TouchStick::OnDrag(const PointerEventData& eventData) {
  if (eventData.pointerId == pointer_) Follow(eventData.position);
}

void TouchStick::OnPointerUp(const PointerEventData& eventData) {
  if (eventData.pointerId == pointer_) Release();
}

void TouchStick::OnDisable() { Release(); }

void TouchStick::Follow(Vector2 screenPoint) {
  const RectTransform* own = GetComponent<RectTransform>();
  Vector2 local;
  // If the point cannot be converted, the axes and knob keep their last values.
  if (own == nullptr || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*own, screenPoint, local)) return;
  const Rect2D r = own->rect();
  const float radius = std::min(r.width, r.height) * 0.5f;
  const Vector2 offset = local - Vector2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
  // Limiting the length, not each axis, keeps the direction: at radius 110 an offset of (132,
  // -176) becomes (1.2, -1.6), then (0.6, -0.8), and is sent as (0.6, 0.8).
  const Vector2 v = Vector2::ClampMagnitude(offset / radius, 1.0f);
  value_ = {v.x, -v.y};
  if (!horizontalAxis.empty()) Input::SetVirtualAxis(horizontalAxis, value_.x);
  if (!verticalAxis.empty()) Input::SetVirtualAxis(verticalAxis, value_.y);
  // Uses v, not value_, because anchored positions also have y down.
  if (RectTransform* k = knob.TryGet()) k->anchoredPosition = v * radius;
}

void TouchStick::Release() {
  if (pointer_ < 0) return;
  pointer_ = -1;
  value_ = Vector2::Zero();
  if (!horizontalAxis.empty()) Input::ClearVirtualAxis(horizontalAxis);
  if (!verticalAxis.empty()) Input::ClearVirtualAxis(verticalAxis);
  if (RectTransform* k = knob.TryGet()) k->anchoredPosition = Vector2::Zero();
}

void TouchStick::Reflect(TypeBuilder<TouchStick>& t) {
  t.Field("horizontalAxis", &TouchStick::horizontalAxis)
      .Field("verticalAxis", &TouchStick::verticalAxis)
      .Field("knob", &TouchStick::knob)
      .Property("value", &TouchStick::value);
}

}  // namespace tumble
