/*
 * Fits a texture source's current picture into the graphic's screen rectangle, giving an empty
 * result when either is missing or has no size.
 */
#include "platform/ui/RawImage.h"

#include <algorithm>

namespace tumble {

Rect2D RawImage::PictureRect() const {
  const TextureSource* source = texture.TryGet();
  const RgbaImage* picture = source != nullptr ? source->texture() : nullptr;
  const Rect2D area = WorldRect();
  if (picture == nullptr || picture->width <= 0 || picture->height <= 0 || area.IsEmpty()) return {};
  if (!preserveAspect) return area;
  // The smaller ratio lets both sides fit: 1920 x 1080 in a 400 x 400 area becomes 400 x 225,
  // placed 87.5 pixels down.
  const float scale = std::min(area.width / static_cast<float>(picture->width), area.height / static_cast<float>(picture->height));
  const float width = static_cast<float>(picture->width) * scale;
  const float height = static_cast<float>(picture->height) * scale;
  return {area.x + (area.width - width) * 0.5f, area.y + (area.height - height) * 0.5f, width, height};
}

void RawImage::Reflect(TypeBuilder<RawImage>& t) {
  ReflectGraphic(t);
  t.Field("texture", &RawImage::texture).Field("preserveAspect", &RawImage::preserveAspect);
}

}  // namespace tumble
