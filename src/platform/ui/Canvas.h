#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Vector2.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Rect2D.h"
#include "platform/render/ScreenSize.h"

namespace tumble {

class Graphic;
class Scene;

// The root of a UI drawn over the 3D view, without a camera. Its objects are laid out in
// canvas units: the canvas is referenceResolution big when the screen is, and otherwise
// scales by a blend of the width and height ratios (0 follows the width, 1 the height,
// in between mixes them on a log scale), so every phone shape shows the same layout.
// Higher sortOrder draws over lower and gets the pointer first.
class Canvas : public Component {
 public:
  Vector2 referenceResolution{1280.0f, 720.0f};
  float matchWidthOrHeight = 0.5f;
  int sortOrder = 0;

  // Canvas units to screen pixels.
  float scaleFactor() const;
  // The whole screen in canvas units.
  Rect2D CanvasRect() const;

  // The screen the UI lays out on, in window coordinates (what pointer events use); the
  // app sets it every frame. Until then it is 1280 x 720, the default window.
  static void SetScreenSize(int width, int height);
  static ScreenSize screenSize();

  // Every active graphic of the scene's active canvases, back to front: canvases by
  // sortOrder (ties in scene order), and within a canvas in hierarchy order.
  static std::vector<Graphic*> CollectGraphics(const Scene& scene);

  static void Reflect(TypeBuilder<Canvas>& t);
};

}  // namespace tumble
