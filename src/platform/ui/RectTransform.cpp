/*
 * Computes UI rectangles by walking up the parents and placing each object inside the one above.
 * CanvasRectOf recurses until it meets a canvas or a root object, then Place applies each
 * RectTransform on the way back down. The walk stays in canvas units, and WorldRectOf scales the
 * result to pixels once at the end. Nothing is cached, so changes show on the next call, and each
 * call costs the depth of the tree.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"

namespace tumble {

namespace {

float ScaleOf(const GameObject& object) {
  const Canvas* c = object.GetComponentInParent<Canvas>();
  return c != nullptr ? c->scaleFactor() : 1.0f;
}

Rect2D Scaled(const Rect2D& r, float s) { return {r.x * s, r.y * s, r.width * s, r.height * s}; }

}  // namespace

// In a 1280 x 720 parent, centred anchors and pivot, anchoredPosition (100, 0) and sizeDelta (200,
// 50) put the pivot at (740, 360) and the rectangle at (640, 335).
Rect2D RectTransform::Place(const Rect2D& parent) const {
  const Vector2 low{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
  const Vector2 high{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
  // With separate anchors a negative sizeDelta insets: a 1280 span with -40 is 1240 wide.
  const Vector2 size = high - low + sizeDelta;
  const Vector2 reference{low.x + (high.x - low.x) * pivot.x, low.y + (high.y - low.y) * pivot.y};
  const Vector2 pivotAt = reference + anchoredPosition;
  return {pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y, size.x, size.y};
}

Rect2D RectTransform::CanvasRectOf(const GameObject& object) {
  // Tested before the parent, so a nested canvas also gets the whole screen and its own
  // RectTransform is ignored.
  if (const Canvas* c = object.GetComponent<Canvas>()) return c->CanvasRect();
  const Transform* parent = object.transform().parent();
  if (parent == nullptr) {
    // Outside any canvas: the screen at scale 1, so such objects still compute.
    const ScreenSize s = Canvas::screenSize();
    const Rect2D screen{0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height)};
    const RectTransform* own = object.GetComponent<RectTransform>();
    return own != nullptr ? own->Place(screen) : screen;
  }
  const Rect2D parentRect = CanvasRectOf(parent->gameObject());
  const RectTransform* own = object.GetComponent<RectTransform>();
  return own != nullptr ? own->Place(parentRect) : parentRect;
}

Rect2D RectTransform::WorldRectOf(const GameObject& object) { return Scaled(CanvasRectOf(object), ScaleOf(object)); }

Rect2D RectTransform::rect() const {
  const Rect2D r = CanvasRectOf(gameObject());
  return {-pivot.x * r.width, -pivot.y * r.height, r.width, r.height};
}

Rect2D RectTransform::WorldRect() const { return WorldRectOf(gameObject()); }

Canvas* RectTransform::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

void RectTransform::SetAnchored(Vector2 anchor, Vector2 pivotPoint, Vector2 position, Vector2 size) {
  // Equal anchors span nothing, which makes sizeDelta the full size in Place.
  anchorMin = anchorMax = anchor;
  pivot = pivotPoint;
  anchoredPosition = position;
  sizeDelta = size;
}

// The pivot can stay as it is: without offset or sizeDelta it cancels out in Place.
void RectTransform::Stretch() {
  anchorMin = Vector2::Zero();
  anchorMax = Vector2::One();
  anchoredPosition = sizeDelta = Vector2::Zero();
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}

}  // namespace tumble
