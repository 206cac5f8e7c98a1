#include "platform/physics/ObjectTravel.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "platform/physics/ShapeSeparation.h"

namespace tumble {

void ObjectTravel::Resize(int objects) {
  seen_.resize(static_cast<size_t>(objects));
  travel_.resize(static_cast<size_t>(objects), 0.0);
}

bool ObjectTravel::Measure(int index, const btCollisionObject& object) {
  Seen& seen = seen_[static_cast<size_t>(index)];
  const btTransform& t = object.getWorldTransform();
  const btCollisionShape* shape = object.getCollisionShape();
  const bool same = seen.object == &object && seen.shape == shape;
  if (same) {
    const btVector3 moved = t.getOrigin() - seen.origin;
    btScalar turned2 = 0;
    for (int r = 0; r < 3; ++r) turned2 += (t.getBasis()[r] - seen.basis[r]).length2();
    const btScalar step = moved.length() + seen.reach * btSqrt(turned2);
    // A little over, for the float arithmetic's rounding of step.
    travel_[static_cast<size_t>(index)] += static_cast<double>(step) * (1 + 1e-4);
  } else {
    seen.object = &object;
    seen.shape = shape;
    // The radius of the sphere about the shape's own bounding box, which holds the shape. The
    // engine edits no shape in place: a collider edited gets a new one.
    seen.reach = ShapeSeparation::BreakingThreshold(*shape, 1);
  }
  seen.basis = t.getBasis();
  seen.origin = t.getOrigin();
  return same;
}

bool ObjectTravel::Unmoved(int index, const btCollisionObject& object) const {
  const Seen& seen = seen_[static_cast<size_t>(index)];
  const btTransform& t = object.getWorldTransform();
  return seen.object == &object && seen.origin == t.getOrigin() && seen.basis == t.getBasis();
}

}  // namespace tumble
