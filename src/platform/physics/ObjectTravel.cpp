#include "platform/physics/ObjectTravel.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "platform/physics/Float4.h"
#include "platform/physics/ShapeSeparation.h"

namespace tumble {

void ObjectTravel::Resize(int objects) {
  seen_.resize(static_cast<size_t>(objects));
  travel_.resize(static_cast<size_t>(objects), 0.0);
}

bool ObjectTravel::Measure(int index, const btCollisionObject& object) {
  Seen& seen = seen_[static_cast<size_t>(index)];
  // Each of Bullet's vectors is four floats, the fourth unused: the three rows of the basis and
  // the origin taken four floats at once, the fourth left out of the sums. (An object's
  // transform need not lie on 16 bytes.)
  static_assert(sizeof seen.pose == sizeof(btTransform));
  const btScalar* now = reinterpret_cast<const btScalar*>(&object.getWorldTransform());
  const Float4 r0 = Float4::LoadUnaligned(now);
  const Float4 r1 = Float4::LoadUnaligned(now + 4);
  const Float4 r2 = Float4::LoadUnaligned(now + 8);
  const Float4 o = Float4::LoadUnaligned(now + 12);
  const btCollisionShape* shape = object.getCollisionShape();
  const bool same = seen.object == &object && seen.shape == shape;
  if (same) {
    const Float4 d0 = r0 - Float4::Load(seen.pose[0]);
    const Float4 d1 = r1 - Float4::Load(seen.pose[1]);
    const Float4 d2 = r2 - Float4::Load(seen.pose[2]);
    const Float4 d3 = o - Float4::Load(seen.pose[3]);
    alignas(16) float turned[4];
    alignas(16) float moved[4];
    (d0 * d0 + d1 * d1 + d2 * d2).Store(turned);
    (d3 * d3).Store(moved);
    const btScalar step =
        btSqrt(moved[0] + moved[1] + moved[2]) + seen.reach * btSqrt(turned[0] + turned[1] + turned[2]);
    // A little over, for the float arithmetic's rounding of step.
    travel_[static_cast<size_t>(index)] += static_cast<double>(step) * (1 + 1e-4);
  } else {
    seen.object = &object;
    seen.shape = shape;
    // The radius of the sphere about the shape's own bounding box, which holds the shape. The
    // engine edits no shape in place: a collider edited gets a new one.
    seen.reach = ShapeSeparation::BreakingThreshold(*shape, 1);
  }
  r0.Store(seen.pose[0]);
  r1.Store(seen.pose[1]);
  r2.Store(seen.pose[2]);
  o.Store(seen.pose[3]);
  return same;
}

bool ObjectTravel::Unmoved(int index, const btCollisionObject& object) const {
  const Seen& seen = seen_[static_cast<size_t>(index)];
  const btTransform& t = object.getWorldTransform();
  const btScalar* now[4] = {t.getBasis()[0], t.getBasis()[1], t.getBasis()[2], t.getOrigin()};
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 3; ++i) {
      if (now[k][i] != seen.pose[k][i]) return false;
    }
  }
  return seen.object == &object;
}

}  // namespace tumble
