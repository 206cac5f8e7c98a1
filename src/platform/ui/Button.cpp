/*
 * Down, up and disable events all go through SetPressed, which keeps the pressed flag and the
 * graphics' tint in step.
 */
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"

namespace tumble {

void Button::SetPressed(bool value) {
  pressed_ = value;
  // The whole control darkens: its own graphic and its face, label or icon below.
  for (Graphic* g : gameObject().GetComponentsInChildren<Graphic>(true)) g->tint = value ? pressedTint : Color::White();
}

void Button::OnPointerDown(const PointerEventData&) {
  if (interactable) SetPressed(true);
}

// Not gated by interactable, so a button switched off while held still loses its tint on release.
void Button::OnPointerUp(const PointerEventData&) { SetPressed(false); }

void Button::OnPointerClick(const PointerEventData&) {
  if (interactable) onClick.Invoke();
}

// Keeps a button disabled while held from staying dark.
void Button::OnDisable() { SetPressed(false); }

void Button::Reflect(TypeBuilder<Button>& t) {
  t.Field("onClick", &Button::onClick)
      .Field("pressedTint", &Button::pressedTint)
      .Field("interactable", &Button::interactable)
      .Property("pressed", &Button::pressed);
}

}  // namespace tumble
