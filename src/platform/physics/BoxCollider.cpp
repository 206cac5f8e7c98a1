/*
 * Turns the box's size into a Bullet shape, a volume and a debug wireframe. Shape and volume both
 * go through HalfExtents, so they agree on the scaled, floored dimensions. The wireframe starts
 * from the unscaled size and sends its corners through the object's transform instead.
 */
#include "platform/physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btBoxShape.h>

#include "platform/core/DebugDraw.h"
#include "platform/core/Transform.h"
#include "platform/physics/BulletMath.h"

namespace tumble {

namespace {

// Bullet cannot collide a box without volume.
constexpr float kMinHalfExtent = 1e-4f;

// The absolute value keeps a mirroring scale from giving negative extents: size 2 at scale -3
// gives 3, and size 0 gives the floor of 1e-4.
Vector3 HalfExtents(const Vector3& size, const Vector3& scale) {
  return {std::max(std::fabs(size.x * scale.x) * 0.5f, kMinHalfExtent),
          std::max(std::fabs(size.y * scale.y) * 0.5f, kMinHalfExtent),
          std::max(std::fabs(size.z * scale.z) * 0.5f, kMinHalfExtent)};
}

}  // namespace

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  ReflectCommon(t);
  t.Field("size", &BoxCollider::size, kExtentRange);
}

ShapeStore::Handle BoxCollider::MakeShape(const Vector3& scale, ShapeStore& store) const {
  return store.Make<btBoxShape>(ToBullet(HalfExtents(size, scale)));
}

float BoxCollider::Volume(const Vector3& scale) const {
  const Vector3 h = HalfExtents(size, scale);
  return 8.0f * h.x * h.y * h.z;
}

void BoxCollider::DrawShape(const Color& color) const {
  const Vector3 h = size * 0.5f;
  Vector3 corners[8];
  for (int i = 0; i < 8; ++i) {
    // The low three bits of i pick the signs of x, y and z: i = 5 is +x, -y, +z.
    const Vector3 local{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
    corners[i] = transform().TransformPoint(center + local);
  }
  // Corners that differ in one bit share an edge.
  for (int i = 0; i < 8; ++i) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      // Drawing only from the end whose bit is clear gives each of the 12 edges once.
      if ((i & bit) == 0) DebugDraw::DrawLine(corners[i], corners[i | bit], color);
    }
  }
}

}  // namespace tumble
