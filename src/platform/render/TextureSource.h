#pragma once

#include "platform/core/Component.h"
#include "platform/render/RgbaImage.h"

namespace tumble {

// A component whose picture changes as it runs (a video player's current frame), for a
// RawImage to draw. The renderer uploads the picture again whenever the revision changes.
class TextureSource : public Component {
 public:
  // nullptr while there is no picture to show.
  virtual const RgbaImage* texture() const = 0;
  virtual long textureRevision() const = 0;
};

}  // namespace tumble
