/*
 * Gives Bullet an endless plane as the collider's shape and draws a finite square with its normal
 * to stand for it in debug views.
 */
#include "platform/physics/PlaneCollider.h"

#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>

#include "platform/core/DebugDraw.h"
#include "platform/core/Transform.h"

namespace tumble {

namespace {

// Half the side of the square drawn for the plane, and the length of its normal.
constexpr float kDrawnHalfSide = 5.0f;

}  // namespace

void PlaneCollider::Reflect(TypeBuilder<PlaneCollider>& t) { ReflectCommon(t); }

// The scale goes unused: normal +y and constant 0 put the plane through the shape's own origin.
ShapeStore::Handle PlaneCollider::MakeShape(const Vector3&, ShapeStore& store) const {
  return store.Make<btStaticPlaneShape>(btVector3(0, 1, 0), btScalar(0));
}

void PlaneCollider::DrawShape(const Color& color) const {
  const Vector3 c = transform().TransformPoint(center);
  const Vector3 right = transform().TransformDirection({kDrawnHalfSide, 0, 0});
  const Vector3 forward = transform().TransformDirection({0, 0, kDrawnHalfSide});
  const Vector3 corners[4] = {c - right - forward, c + right - forward, c + right + forward, c - right + forward};
  // The corners run round the square, so the modulo joins corner 3 back to 0.
  for (int i = 0; i < 4; ++i) DebugDraw::DrawLine(corners[i], corners[(i + 1) % 4], color);
  DebugDraw::DrawRay(c, transform().TransformDirection({0, kDrawnHalfSide, 0}), color);
}

}  // namespace tumble
