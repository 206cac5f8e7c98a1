/*
 * Turns a sphere collider's radius and its object's scale into a physics shape, a volume and a
 * debug drawing. All three go through ScaledRadius, so they agree on the size.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include "platform/core/DebugDraw.h"
#include "platform/core/Mathf.h"
#include "platform/core/Transform.h"

namespace tumble {

namespace {

constexpr float kMinRadius = 1e-4f;

// A sphere cannot stretch, so the largest axis wins and signs are dropped: radius 0.5 at scale (1,
// -3, 2) gives 1.5. A zero radius or scale ends at kMinRadius.
float ScaledRadius(float radius, const Vector3& scale) {
  const float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
  return std::max(std::fabs(radius) * s, kMinRadius);
}

}  // namespace

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  ReflectCommon(t);
  t.Field("radius", &SphereCollider::radius, kExtentRange);
}

ShapeStore::Handle SphereCollider::MakeShape(const Vector3& scale, ShapeStore& store) const {
  return store.Make<btSphereShape>(ScaledRadius(radius, scale));
}

float SphereCollider::Volume(const Vector3& scale) const {
  const float r = ScaledRadius(radius, scale);
  return 4.0f / 3.0f * Mathf::kPi * r * r * r;
}

void SphereCollider::DrawShape(const Color& color) const {
  DebugDraw::DrawWireSphere(transform().TransformPoint(center), ScaledRadius(radius, transform().lossyScale()), color);
}

}  // namespace tumble
