/*
 * Sizes canvases against one shared screen size and gathers what they draw. SetScreenSize stores
 * that size, scaleFactor derives pixels per canvas unit from it, and CanvasRect divides the screen
 * by that factor. Both are computed on each call, so a new screen size takes effect at once.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/ui/Graphic.h"

namespace tumble {

namespace {

ScreenSize& Screen() {
  static ScreenSize screen{1280, 720};
  return screen;
}

}  // namespace

float Canvas::scaleFactor() const {
  const ScreenSize s = Screen();
  // A zero size would reach log2 as zero or a division by zero; 1 also keeps CanvasRect's division
  // valid.
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || s.width <= 0 || s.height <= 0) return 1.0f;
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // A log-space blend keeps a screen twice as wide and half as tall at scale 1 for 0.5.
  const float logWidth = std::log2(static_cast<float>(s.width) / referenceResolution.x);
  const float logHeight = std::log2(static_cast<float>(s.height) / referenceResolution.y);
  // A 2560 x 720 screen against 1280 x 720 has logs 1 and 0; a match of 0.5 gives 2^0.5, about
  // 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

Rect2D Canvas::CanvasRect() const {
  const ScreenSize s = Screen();
  const float scale = scaleFactor();
  return {0.0f, 0.0f, static_cast<float>(s.width) / scale, static_cast<float>(s.height) / scale};
}

void Canvas::SetScreenSize(int width, int height) { Screen() = {std::max(width, 0), std::max(height, 0)}; }

ScreenSize Canvas::screenSize() { return Screen(); }

std::vector<Graphic*> Canvas::CollectGraphics(const Scene& scene) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : scene.FindObjectsByType<Canvas>()) {
    if (c->isActiveAndEnabled()) canvases.push_back(c);
  }
  // Must be stable, or canvases with equal sortOrder could swap places.
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<Graphic*> out;
  for (Canvas* canvas : canvases) {
    for (Graphic* g : canvas->gameObject().GetComponentsInChildren<Graphic>()) {
      // A canvas nested in another draws in its own turn.
      if (g->enabled() && g->gameObject().GetComponentInParent<Canvas>() == canvas) out.push_back(g);
    }
  }
  return out;
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
  t.Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortOrder", &Canvas::sortOrder);
}

}  // namespace tumble
