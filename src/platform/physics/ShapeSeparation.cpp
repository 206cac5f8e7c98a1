/*
 * Bounds from below the gap between two Bullet collision objects that are boxes, capsules or
 * spheres, and works out a shape's contact breaking threshold. Each object is first reduced to a
 * world-space box or a segment with a radius, and the pair then picks the calculation. Two
 * segments get their distance directly. Pairs with a box are projected on a set of unit axes: the
 * gap between the shadows on one axis cannot exceed the real gap, so the largest one found is
 * still a lower bound, and leaving an axis out only loosens it.
 */
#include "platform/physics/ShapeSeparation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

namespace tumble {

namespace {

// The lowest finite value holds as a lower bound for any pair, and is a neutral start for the
// running maximum.
constexpr btScalar kUnknown = std::numeric_limits<btScalar>::lowest();

// A shape in world space: a box, or the points within `radius` of a segment (a sphere's
// segment has no length).
struct Core {
  bool box = false;
  btVector3 a, b;  // the segment
  btScalar radius = 0;
  btVector3 centre, half;  // the box
  btMatrix3x3 axes;        // the box's, as columns
};

// Fills only the fields its kind of shape uses, so it expects a freshly made core; on false the
// core is unchanged.
bool CoreOf(const btCollisionObject& o, Core& core) {
  const btCollisionShape* shape = o.getCollisionShape();
  const btTransform& t = o.getWorldTransform();
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      core.box = true;
      core.centre = t.getOrigin();
      core.axes = t.getBasis();
      // The margin is part of the box's surface; without it the box would be too small and the
      // bound could exceed the real gap.
      core.half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      return true;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* capsule = static_cast<const btCapsuleShape*>(shape);
      // The half height reaches from the middle to the centre of a cap, so the segment excludes
      // the caps and the radius adds them.
      const btVector3 along = t.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight();
      core.a = t.getOrigin() - along;
      core.b = t.getOrigin() + along;
      core.radius = capsule->getRadius();
      return true;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      core.a = core.b = t.getOrigin();
      core.radius = static_cast<const btSphereShape*>(shape)->getRadius();
      return true;
    default:
      return false;
  }
}

// The distance between two segments, in double: a rounded parameter would give a pair of points
// farther apart than the nearest, and the bound must never be too large.
btScalar SegmentDistance(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
  struct D3 {
    double x, y, z;
  };
  const auto of = [](const btVector3& v) { return D3{v.x(), v.y(), v.z()}; };
  const auto sub = [](D3 u, D3 v) { return D3{u.x - v.x, u.y - v.y, u.z - v.z}; };
  const auto dot = [](D3 u, D3 v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
  const D3 d1 = sub(of(q1), of(p1));
  const D3 d2 = sub(of(q2), of(p2));
  const D3 r = sub(of(p1), of(p2));
  const double a = dot(d1, d1);
  const double e = dot(d2, d2);
  const double f = dot(d2, r);
  constexpr double kTiny = 1e-18;
  double s = 0;
  double t = 0;
  // Squared lengths this small count as points, which keeps a and e from being divisors near zero
  // below.
  if (a <= kTiny && e <= kTiny) {
    // two points
  } else if (a <= kTiny) {
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = dot(d1, r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = dot(d1, d2);
      // This is a·e times the squared sine of the angle between the segments, so comparing it with
      // a·e tests the angle whatever the lengths.
      const double denominator = a * e - b * b;
      // Parallel segments: any s will do, and the clamps below find the nearest ends.
      s = denominator > 1e-12 * a * e ? std::clamp((b * f - c * e) / denominator, 0.0, 1.0) : 0.0;
      // The best t for this s. If it falls outside the segment it is clamped, and s must be found
      // again for that end. Example: (0,0,0)-(2,0,0) and (3,1,0)-(3,4,0) give s = 1 and t = -1/3,
      // so t becomes 0, s stays 1 and the distance is √2.
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0, 1.0);
      }
    }
  }
  const D3 between{r.x + d1.x * s - d2.x * t, r.y + d1.y * s - d2.y * t, r.z + d1.z * s - d2.z * t};
  return static_cast<btScalar>(std::sqrt(dot(between, between)));
}

// The gap between a box and a segment along the unit `axis`, all in the box's frame (negative:
// their shadows overlap).
btScalar GapAlong(const btVector3& half, const btVector3& a, const btVector3& b, const btVector3& axis) {
  // Half the length of the box's shadow on the axis: half extents (1,1,1) on (0.6,0.8,0) reach
  // 1.4.
  const btScalar reach = half.x() * std::fabs(axis.x()) + half.y() * std::fabs(axis.y()) + half.z() * std::fabs(axis.z());
  const btScalar sa = a.dot(axis);
  const btScalar sb = b.dot(axis);
  return std::max(std::min(sa, sb) - reach, -reach - std::max(sa, sb));
}

btVector3 NearestOnSegment(const btVector3& a, const btVector3& b, const btVector3& p) {
  const btVector3 d = b - a;
  const btScalar length2 = d.length2();
  // Too short to divide by its squared length; either end will do.
  if (length2 <= SIMD_EPSILON) return a;
  return a + d * std::clamp((p - a).dot(d) / length2, btScalar(0), btScalar(1));
}

btVector3 NearestInBox(const btVector3& half, const btVector3& p) {
  return btVector3(std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
                   std::clamp(p.z(), -half.z(), half.z()));
}

// In the box's frame, where its faces are the axes.
btScalar BoxSegmentBound(const Core& box, const Core& segment) {
  // The axes are a rotation, so the transpose is the inverse.
  const btMatrix3x3 toBox = box.axes.transpose();
  const btVector3 a = toBox * (segment.a - box.centre);
  const btVector3 b = toBox * (segment.b - box.centre);
  const btVector3& half = box.half;
  btScalar gap = kUnknown;
  for (int i = 0; i < 3; ++i) {
    // GapAlong for a face axis, where the reach is just half[i]: with half 1, a at 3 and b at 5
    // the gap is 2.
    gap = std::max(gap, std::max(std::min(a[i], b[i]) - half[i], -half[i] - std::max(a[i], b[i])));
  }
  const btVector3 d = b - a;
  const btScalar length2 = d.length2();
  const btVector3 crosses[3] = {btVector3(0, d.z(), -d.y()), btVector3(-d.z(), 0, d.x()), btVector3(d.y(), -d.x(), 0)};
  for (const btVector3& cross : crosses) {
    const btScalar c2 = cross.length2();
    // A segment parallel to a box edge gives a zero cross product, which has no direction to
    // normalise. The limit scales with the segment's length, so it too tests the angle; a segment
    // of no length skips all three.
    if (c2 > SIMD_EPSILON * length2) gap = std::max(gap, GapAlong(half, a, b, cross / std::sqrt(c2)));
  }
  // Where a corner or an edge is nearest, along the line between the nearest points found by
  // going back and forth once.
  const btVector3 onSegment = NearestOnSegment(a, b, NearestInBox(half, NearestOnSegment(a, b, btVector3(0, 0, 0))));
  // An inexact nearest pair only costs tightness, as any unit axis gives a valid bound. Example:
  // half (1,1,1) and a sphere of radius 1 at (4,5,0) have a face gap of 4, but the line from
  // (1,1,0) gives 5, so the result is 4 rather than 3.
  const btVector3 between = onSegment - NearestInBox(half, onSegment);
  const btScalar b2 = between.length2();
  if (b2 > SIMD_EPSILON) gap = std::max(gap, GapAlong(half, a, b, between / std::sqrt(b2)));
  // The radius lengthens the shadow equally on every unit axis, so one subtraction at the end
  // serves them all.
  return gap - segment.radius;
}

// In p's frame, where p's faces are the axes and q's are the columns of `turn`.
btScalar BoxBoxBound(const Core& p, const Core& q) {
  const btMatrix3x3 toP = p.axes.transpose();
  const btMatrix3x3 turn = toP * q.axes;
  const btVector3 between = toP * (q.centre - p.centre);
  const btVector3 faces[3] = {turn.getColumn(0), turn.getColumn(1), turn.getColumn(2)};
  btScalar gap = kUnknown;
  const auto along = [&](const btVector3& axis) {
    const btScalar reachP =
        p.half.x() * std::fabs(axis.x()) + p.half.y() * std::fabs(axis.y()) + p.half.z() * std::fabs(axis.z());
    const btScalar reachQ = q.half.x() * std::fabs(faces[0].dot(axis)) + q.half.y() * std::fabs(faces[1].dot(axis)) +
                            q.half.z() * std::fabs(faces[2].dot(axis));
    gap = std::max(gap, std::fabs(between.dot(axis)) - reachP - reachQ);
  };
  const btVector3 units[3] = {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
  for (int i = 0; i < 3; ++i) {
    along(units[i]);
    along(faces[i]);
  }
  for (const btVector3& unit : units) {
    for (const btVector3& face : faces) {
      const btVector3 cross = unit.cross(face);
      const btScalar length2 = cross.length2();
      // Parallel edges have no usable cross product. Both vectors are unit length, so a fixed
      // limit is enough here.
      if (length2 > SIMD_EPSILON) along(cross / std::sqrt(length2));
    }
  }
  return gap;
}

}  // namespace

btScalar ShapeSeparation::LowerBound(const btCollisionObject& a, const btCollisionObject& b) {
  Core p;
  Core q;
  // A shape of another kind, compounds included, makes the whole pair unknown.
  if (!CoreOf(a, p) || !CoreOf(b, q)) return kUnknown;
  if (p.box && q.box) return BoxBoxBound(p, q);
  if (p.box) return BoxSegmentBound(p, q);
  if (q.box) return BoxSegmentBound(q, p);
  return SegmentDistance(p.a, p.b, q.a, q.b) - p.radius - q.radius;
}

// For the three handled shapes, half the diagonal of the box around the shape in its own axes,
// times the factor. A capsule of radius 0.5 and half height 1 has half extents 0.5, 1.5 and 0.5,
// so about 1.66 times the factor.
btScalar ShapeSeparation::BreakingThreshold(const btCollisionShape& shape, btScalar factor) {
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      return static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin().length() * factor;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      btVector3 half(capsule.getRadius(), capsule.getRadius(), capsule.getRadius());
      half[capsule.getUpAxis()] += capsule.getHalfHeight();
      return half.length() * factor;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      // Bullet gives a sphere's radius as its margin.
      const btScalar margin = static_cast<const btSphereShape&>(shape).getMargin();
      return btVector3(margin, margin, margin).length() * factor;
    }
    default:
      return shape.getContactBreakingThreshold(factor);
  }
}

}  // namespace tumble
