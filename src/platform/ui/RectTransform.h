#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector2.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Rect2D.h"

namespace tumble {

class Canvas;
class GameObject;

// Where a UI object sits inside its parent's rectangle, in canvas units. Like the rest of
// the 2D engine the UI is y-down: (0, 0) is the top left of the parent, (1, 1) its bottom
// right, and a positive anchoredPosition.y moves down.
//
// The anchors mark two points of the parent's rectangle; the object's rectangle spans
// them plus sizeDelta (equal anchors: sizeDelta is the size). The pivot is the object's
// own point that sits at anchoredPosition from the anchors' reference point.
//
// The object's Transform plays no part in layout. Its parent rectangle is the nearest
// ancestor's RectTransform; a Canvas object is the whole screen; an object without a
// RectTransform takes its parent's rectangle.
class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100.0f, 100.0f};

  // This rectangle relative to the pivot, in canvas units: x = -pivot.x * width.
  Rect2D rect() const;
  // On screen: pixels, origin top left.
  Rect2D WorldRect() const;
  // The canvas it lays out on, or nullptr outside any canvas.
  Canvas* canvas() const;

  // Puts the object at a fixed size and offset from one anchor point.
  void SetAnchored(Vector2 anchor, Vector2 pivotPoint, Vector2 position, Vector2 size);
  // Fills the parent's rectangle exactly.
  void Stretch();

  // The rectangle of any object under a canvas, in canvas units and in screen pixels.
  static Rect2D CanvasRectOf(const GameObject& object);
  static Rect2D WorldRectOf(const GameObject& object);

  static void Reflect(TypeBuilder<RectTransform>& t);

 private:
  Rect2D Place(const Rect2D& parent) const;
};

}  // namespace tumble
