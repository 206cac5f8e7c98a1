#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/reflect/BindingList.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"

namespace tumble {

class Graphic;

// A pressable control: a click (down and up on it) calls onClick, the operations scene
// data binds by name, in their order. While held, the graphics on its object and below it
// (its face, label, icon) are tinted by pressedTint.
// A button that is not interactable ignores the pointer (and still blocks it).
class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  BindingList onClick;
  Color pressedTint{0.7f, 0.7f, 0.7f, 1.0f};
  bool interactable = true;

  bool pressed() const { return pressed_; }

  void OnPointerDown(const PointerEventData& eventData) override;
  void OnPointerUp(const PointerEventData& eventData) override;
  void OnPointerClick(const PointerEventData& eventData) override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<Button>& t);

 private:
  void SetPressed(bool value);

  bool pressed_ = false;
};

}  // namespace tumble
