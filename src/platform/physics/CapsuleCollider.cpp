/*
 * Turns a radius, an end-to-end height and an axis index into a Bullet capsule, a volume and a
 * debug outline. All three take their sizes from Scaled, so the collision shape, the mass share
 * and the drawing agree for the same scale. Bullet wants the length between the cap centres, not
 * the full height, so Scaled gives out that length.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include "platform/core/Debug.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/GameObject.h"
#include "platform/core/Mathf.h"
#include "platform/core/Transform.h"

namespace tumble {

namespace {

constexpr float kMinRadius = 1e-4f;

}  // namespace

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  ReflectCommon(t);
  t.Field("radius", &CapsuleCollider::radius, kExtentRange)
      .Field("height", &CapsuleCollider::height, kExtentRange)
      .Field("direction", &CapsuleCollider::direction);
}

// The radius grows with the larger of the two cross-axis scales, since a capsule has to stay
// round. With direction 1, radius 0.5, height 2 and scale (2, 3, 1), r is 0.5 · 2 = 1 and the
// cylinder is 2 · 3 - 2 · 1 = 4.
void CapsuleCollider::Scaled(const Vector3& scale, float& r, float& cylinder) const {
  const int a = Axis();
  const float across = std::max(std::fabs(scale[(a + 1) % 3]), std::fabs(scale[(a + 2) % 3]));
  r = std::max(std::fabs(radius) * across, kMinRadius);
  // When the caps use up the whole height the length stops at zero and the capsule becomes a
  // sphere.
  cylinder = std::max(std::fabs(height * scale[a]) - 2.0f * r, 0.0f);
}

ShapeStore::Handle CapsuleCollider::MakeShape(const Vector3& scale, ShapeStore& store) const {
  // Axis differs from direction only when direction is out of range.
  if (Axis() != direction) {
    Debug::LogError("CapsuleCollider on '" + gameObject().Path() + "': direction must be 0, 1 or 2 (x, y, z), got " +
                    std::to_string(direction) + "; it lies along y");
  }
  float r = 0.0f;
  float cylinder = 0.0f;
  Scaled(scale, r, cylinder);
  switch (Axis()) {
    case 0:
      return store.Make<btCapsuleShapeX>(r, cylinder);
    case 2:
      return store.Make<btCapsuleShapeZ>(r, cylinder);
    default:
      return store.Make<btCapsuleShape>(r, cylinder);
  }
}

float CapsuleCollider::Volume(const Vector3& scale) const {
  float r = 0.0f;
  float cylinder = 0.0f;
  Scaled(scale, r, cylinder);
  // Cylinder plus the two caps as one sphere, with πr² taken out.
  return Mathf::kPi * r * r * (cylinder + 4.0f / 3.0f * r);
}

void CapsuleCollider::DrawShape(const Color& color) const {
  const Vector3 scale = transform().lossyScale();
  float r = 0.0f;
  float cylinder = 0.0f;
  Scaled(scale, r, cylinder);
  Vector3 along;
  along[Axis()] = 1.0f;
  const Vector3 c = transform().TransformPoint(center);
  const Vector3 half = transform().TransformDirection(along) * (cylinder * 0.5f);
  DebugDraw::DrawWireSphere(c + half, r, color);
  DebugDraw::DrawWireSphere(c - half, r, color);
  // Steps to the two axes across the capsule: z then x when it lies along y.
  for (int side = 1; side <= 2; ++side) {
    Vector3 offset;
    offset[(Axis() + side) % 3] = r;
    const Vector3 o = transform().TransformDirection(offset);
    DebugDraw::DrawLine(c + half + o, c - half + o, color);
    DebugDraw::DrawLine(c + half - o, c - half - o, color);
  }
}

}  // namespace tumble
