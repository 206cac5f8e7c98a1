#pragma once

#include <string>

#include "platform/core/Color.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"

namespace tumble {

// An on-screen button for a virtual axis: held down it reads 1 (GetButton true), released
// the axis is cleared so the keyboard and mouse have it again.
class TouchButton : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  std::string axis = "Jump";
  // Multiplies the graphic's colour while held; alpha above 1 makes a faint button solid.
  Color pressedTint{1.0f, 0.85f, 0.45f, 2.0f};

  bool held() const { return pointer_ >= 0; }

  void OnPointerDown(const PointerEventData& eventData) override;
  void OnPointerUp(const PointerEventData& eventData) override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<TouchButton>& t);

 private:
  void Release();

  int pointer_ = -1;
};

}  // namespace tumble
