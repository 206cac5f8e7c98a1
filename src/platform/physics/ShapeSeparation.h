#pragma once

#include <LinearMath/btScalar.h>

class btCollisionObject;
class btCollisionShape;

namespace tumble {

// How far apart two collision objects' shapes are at least, by tests far cheaper than the
// narrow phase's: a box is taken as itself, a capsule as its segment and radius, a sphere as its
// centre and radius. The two cores' separation along a few axes (a box's faces, the cross of its
// edges with the other's, the line between nearest points) is a lower bound of the distance
// between the surfaces, and exact for two segments.
//
// In a heap of ragdolls most pairs whose bounds overlap are not touching: their parts lie in
// each other's boxes at a slant. The bound lets the narrow phase skip them.
class ShapeSeparation {
 public:
  // At most the distance between the surfaces of a's and b's shapes while they are apart; zero
  // or less when they may touch. The lowest float for shapes other than boxes, capsules and
  // spheres.
  static btScalar LowerBound(const btCollisionObject& a, const btCollisionObject& b);

  // Bullet's getContactBreakingThreshold of the shape, worked out without its three virtual
  // calls for boxes, capsules and spheres: the radius of the sphere about the shape's own
  // bounding box, times `factor`.
  static btScalar BreakingThreshold(const btCollisionShape& shape, btScalar factor);

  // What the bound may be too large by, from rounding: a bound this much above a distance
  // shows the surfaces farther apart than it.
  static constexpr btScalar kSlack = btScalar(1e-3);
};

}  // namespace tumble
