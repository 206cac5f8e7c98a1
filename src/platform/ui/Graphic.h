#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Rect2D.h"

namespace tumble {

// Something a canvas draws in its object's rectangle. Only graphics with raycastTarget
// set catch pointers, and the topmost one under a pointer takes the event even when it
// has no handler (so a panel stops presses reaching what lies behind it); clear it on
// labels and decoration that should let presses through.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  // Multiplies color when drawn. Controls set it (a button's pressed tint) so that the
  // colour game code and scene data set stays what they wrote.
  Color tint = Color::White();

  // color times tint, each channel within 0..1.
  Color drawColor() const;
  // Screen pixels, origin top left.
  Rect2D WorldRect() const;

 protected:
  template <class T>
  static void ReflectGraphic(TypeBuilder<T>& t) {
    t.Field("color", static_cast<Color T::*>(&T::color)).Field("raycastTarget", static_cast<bool T::*>(&T::raycastTarget));
  }
};

}  // namespace tumble
