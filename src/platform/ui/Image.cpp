#include "platform/ui/Image.h"

namespace tumble {

Rect2D Image::FilledRect() const {
  Rect2D r = WorldRect();
  r.width *= fillAmount;
  return r;
}

Rect2D Image::FilledUv() const { return {0.0f, 0.0f, fillAmount, 1.0f}; }

void Image::Reflect(TypeBuilder<Image>& t) {
  ReflectGraphic(t);
  t.Field("sprite", &Image::sprite).Field("fillAmount", &Image::fillAmount);
}

}  // namespace tumble
