#include "platform/physics/CapsuleBoxCollisionAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace tumble {

namespace {

// Below this distance between the segment and the inner box the line between their nearest
// points is too short to give a normal, and the overlap's least push gives it instead.
constexpr btScalar kTouching = btScalar(1e-4);

// A second point on a face only this far along the segment from the first.
constexpr btScalar kSecondPointApart = btScalar(1e-3);

// An edge's cross is taken for the push only when it beats every face by this much, so that
// a segment level with a face is pushed off along the face's normal.
constexpr btScalar kFaceBias = btScalar(1e-5);

// A point of contact in the box's frame: the point on the capsule's surface, the normal from
// the box towards the capsule, and the distance between the surfaces (negative when they
// overlap).
struct Contact {
  btVector3 onCapsule;
  btVector3 normal;
  btScalar distance;
};

struct Contacts {
  Contact points[2];
  int count = 0;

  void Add(const btVector3& onCapsule, const btVector3& normal, btScalar distance, btScalar threshold) {
    if (distance < threshold && count < 2) points[count++] = {onCapsule, normal, distance};
  }
};

// What rounds the segment into the capsule and the inner box into the box.
struct Rounding {
  btScalar radius;
  btScalar margin;
  btScalar total() const { return radius + margin; }
};

btVector3 Clamp(const btVector3& p, const btVector3& half) {
  return btVector3(std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
                   std::clamp(p.z(), -half.z(), half.z()));
}

// The parameter of the point of p + t d, t in [0, 1], nearest the box. The squared distance to
// the box is convex in t and quadratic between the parameters where the segment crosses the
// planes of the box's faces, so each piece is minimised in closed form.
btScalar NearestParameter(const btVector3& half, const btVector3& p, const btVector3& d) {
  btScalar breaks[8];
  int n = 0;
  breaks[n++] = 0;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) continue;
    for (const btScalar plane : {-half[i], half[i]}) {
      const btScalar t = (plane - p[i]) / d[i];
      if (!(t > 0 && t < 1)) continue;
      int j = n++;
      for (; breaks[j - 1] > t; --j) breaks[j] = breaks[j - 1];
      breaks[j] = t;
    }
  }
  breaks[n++] = 1;
  btScalar best = 0;
  btScalar bestDistance2 = SIMD_INFINITY;
  for (int k = 0; k + 1 < n; ++k) {
    const btScalar lo = breaks[k];
    const btScalar hi = breaks[k + 1];
    const btVector3 middle = p + d * ((lo + hi) / 2);
    btScalar slope = 0;
    btScalar curvature = 0;
    for (int i = 0; i < 3; ++i) {
      btScalar plane;
      if (middle[i] > half[i]) {
        plane = half[i];
      } else if (middle[i] < -half[i]) {
        plane = -half[i];
      } else {
        continue;
      }
      slope += (p[i] - plane) * d[i];
      curvature += d[i] * d[i];
    }
    const btScalar t = curvature > 0 ? std::clamp(-slope / curvature, lo, hi) : (lo + hi) / 2;
    const btVector3 s = p + d * t;
    const btScalar distance2 = (s - Clamp(s, half)).length2();
    if (distance2 < bestDistance2) {
      bestDistance2 = distance2;
      best = t;
    }
  }
  return best;
}

// The part [t0, t1] of p + t d over the face of `axis`: within the box across the other two
// axes. False when no part is.
bool OverFace(const btVector3& half, const btVector3& p, const btVector3& d, int axis, btScalar& t0, btScalar& t1) {
  t0 = 0;
  t1 = 1;
  for (int j = 0; j < 3; ++j) {
    if (j == axis) continue;
    if (std::fabs(d[j]) <= SIMD_EPSILON) {
      if (std::fabs(p[j]) > half[j]) return false;
      continue;
    }
    btScalar a = (-half[j] - p[j]) / d[j];
    btScalar b = (half[j] - p[j]) / d[j];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  return t0 <= t1;
}

// The ends of the segment's part over the face of `axis` on the side `sign`, the lower first,
// each at its own distance from the face. The capsule's lowest point at the lower end is on the
// end's sphere; at the higher one, on the line along which the capsule's side lies lowest.
// False when no part of the segment is over the face.
bool FaceContacts(const btVector3& half, const Rounding& rounding, const btVector3& p, const btVector3& d, int axis,
                  btScalar sign, btScalar threshold, Contacts& out) {
  btScalar t0;
  btScalar t1;
  if (!OverFace(half, p, d, axis, t0, t1)) return false;
  btVector3 normal(0, 0, 0);
  normal[axis] = sign;
  const btScalar face = half[axis] + rounding.margin;
  btVector3 low = p + d * t0;
  btVector3 high = p + d * t1;
  if (sign * low[axis] > sign * high[axis]) std::swap(low, high);
  const btVector3 lowest = low - normal * rounding.radius;
  out.Add(lowest, normal, sign * lowest[axis] - face, threshold);
  if ((t1 - t0) * d.length() <= kSecondPointApart) return true;
  btVector3 side = normal - d * (normal.dot(d) / d.length2());
  const btScalar side2 = side.length2();
  side = side2 > SIMD_EPSILON ? side / std::sqrt(side2) : normal;
  const btVector3 lowestAtHigh = high - side * rounding.radius;
  out.Add(lowestAtHigh, normal, sign * lowestAtHigh[axis] - face, threshold);
  return true;
}

// The parameter on p + t d nearest the line a + u e, both clamped to their lengths (e a unit
// vector, the line's half length `reach` about a, not parallel to d).
btScalar NearestToEdge(const btVector3& p, const btVector3& d, const btVector3& a, const btVector3& e,
                       btScalar reach) {
  const btVector3 r = p - a;
  const btScalar dd = d.dot(d);
  const btScalar de = d.dot(e);
  const btScalar dr = d.dot(r);
  const btScalar er = e.dot(r);
  const btScalar denominator = dd - de * de;
  btScalar t = denominator > SIMD_EPSILON * dd ? std::clamp((de * er - dr) / denominator, btScalar(0), btScalar(1)) : 0;
  const btScalar u = std::clamp(er + de * t, -reach, reach);
  return dd > 0 ? std::clamp((u * de - dr) / dd, btScalar(0), btScalar(1)) : 0;
}

// The segment inside the inner box, or all but touching it: the least push that parts them, as
// EPA finds it, along a face's normal or the cross of the segment with an edge.
void OverlapContacts(const btVector3& half, const Rounding& rounding, const btVector3& p, const btVector3& d,
                     btScalar threshold, Contacts& out) {
  const btVector3 q = p + d;
  btVector3 bestAxis(0, 1, 0);
  btScalar bestDepth = SIMD_INFINITY;
  int bestFace = -1;
  const auto along = [&](const btVector3& axis, btScalar bias, int face) {
    const btScalar reach = half.dot(btVector3(std::fabs(axis.x()), std::fabs(axis.y()), std::fabs(axis.z())));
    const btScalar sp = p.dot(axis);
    const btScalar sq = q.dot(axis);
    const btScalar up = reach - std::min(sp, sq);
    const btScalar down = reach + std::max(sp, sq);
    if (up + bias < bestDepth) {
      bestDepth = up + bias;
      bestAxis = axis;
      bestFace = face;
    }
    if (down + bias < bestDepth) {
      bestDepth = down + bias;
      bestAxis = -axis;
      bestFace = face;
    }
  };
  for (int i = 0; i < 3; ++i) {
    btVector3 axis(0, 0, 0);
    axis[i] = 1;
    along(axis, 0, i);
  }
  const btScalar length2 = d.length2();
  for (int i = 0; i < 3; ++i) {
    btVector3 edge(0, 0, 0);
    edge[i] = 1;
    const btVector3 cross = d.cross(edge);
    const btScalar c2 = cross.length2();
    if (c2 > SIMD_EPSILON * length2) along(cross / std::sqrt(c2), kFaceBias, -1);
  }
  const btScalar sp = p.dot(bestAxis);
  const btScalar sq = q.dot(bestAxis);
  if (bestFace >= 0) {
    const btScalar sign = bestAxis[bestFace];
    // The deepest end must be over the face for the face's points to hold the whole push.
    btScalar t0;
    btScalar t1;
    const btScalar deepest = sp <= sq ? 0 : 1;
    if (OverFace(half, p, d, bestFace, t0, t1) && deepest >= t0 && deepest <= t1) {
      FaceContacts(half, rounding, p, d, bestFace, sign, threshold, out);
      return;
    }
    out.Add((sp <= sq ? p : q) - bestAxis * rounding.radius, bestAxis, -bestDepth - rounding.total(), threshold);
    return;
  }
  // An edge of the box along the axis whose cross it is, on the side the push goes.
  int edgeAxis = 0;
  btScalar least = SIMD_INFINITY;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(bestAxis[i]) < least) {
      least = std::fabs(bestAxis[i]);
      edgeAxis = i;
    }
  }
  btVector3 corner;
  btVector3 edge(0, 0, 0);
  for (int i = 0; i < 3; ++i) corner[i] = i == edgeAxis ? 0 : (bestAxis[i] > 0 ? half[i] : -half[i]);
  edge[edgeAxis] = 1;
  const btScalar t = NearestToEdge(p, d, corner, edge, half[edgeAxis]);
  out.Add(p + d * t - bestAxis * rounding.radius, bestAxis, -(bestDepth - kFaceBias) - rounding.total(), threshold);
}

// All in the box's frame: the capsule's segment p + t d, t in [0, 1], and the inner box's half
// extents.
Contacts FindContacts(const btVector3& half, const Rounding& rounding, const btVector3& p, const btVector3& d,
                      btScalar threshold) {
  Contacts out;
  const btVector3 s = p + d * NearestParameter(half, p, d);
  const btVector3 between = s - Clamp(s, half);
  const btScalar gap = between.length();
  if (gap - rounding.total() >= threshold) return out;
  if (gap < kTouching) {
    OverlapContacts(half, rounding, p, d, threshold, out);
    return out;
  }
  int outside = 0;
  int face = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(s[i]) > half[i]) {
      ++outside;
      face = i;
    }
  }
  if (outside == 1 && FaceContacts(half, rounding, p, d, face, s[face] > 0 ? 1 : -1, threshold, out)) return out;
  const btVector3 normal = between / gap;
  out.Add(s - normal * rounding.radius, normal, gap - rounding.total(), threshold);
  return out;
}

}  // namespace

CapsuleBoxCollisionAlgorithm::CapsuleBoxCollisionAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                                                           const btCollisionObjectWrapper* body0,
                                                           const btCollisionObjectWrapper* body1, bool boxFirst)
    : btActivatingCollisionAlgorithm(info, body0, body1), manifold_(info.m_manifold), boxFirst_(boxFirst) {}

CapsuleBoxCollisionAlgorithm::~CapsuleBoxCollisionAlgorithm() {
  if (ownManifold_ && manifold_ != nullptr) m_dispatcher->releaseManifold(manifold_);
}

void CapsuleBoxCollisionAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                                    const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                                                    btManifoldResult* result) {
  if (manifold_ == nullptr) {
    manifold_ = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
    ownManifold_ = true;
  }
  result->setPersistentManifold(manifold_);
  const btCollisionObjectWrapper* capsuleWrap = boxFirst_ ? body1 : body0;
  const btCollisionObjectWrapper* boxWrap = boxFirst_ ? body0 : body1;
  const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
  const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
  const btTransform& boxPose = boxWrap->getWorldTransform();
  const btTransform& capsulePose = capsuleWrap->getWorldTransform();
  const btMatrix3x3& axes = boxPose.getBasis();
  const btVector3 centre = boxPose.invXform(capsulePose.getOrigin());
  const btVector3 along = (capsulePose.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight()) * axes;
  const btScalar threshold = manifold_->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
  const Contacts found = FindContacts(box->getHalfExtentsWithoutMargin(), {capsule->getRadius(), box->getMargin()},
                                      centre - along, along * 2, threshold);
  for (int i = 0; i < found.count; ++i) {
    const Contact& c = found.points[i];
    const btVector3 normal = axes * c.normal;
    const btVector3 onCapsule = boxPose(c.onCapsule);
    if (boxFirst_) {
      result->addContactPoint(-normal, onCapsule, c.distance);
    } else {
      result->addContactPoint(normal, onCapsule - normal * c.distance, c.distance);
    }
  }
  if (ownManifold_) result->refreshContactPoints();
}

btScalar CapsuleBoxCollisionAlgorithm::calculateTimeOfImpact(btCollisionObject*, btCollisionObject*,
                                                             const btDispatcherInfo&, btManifoldResult*) {
  return 1;
}

void CapsuleBoxCollisionAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
  if (ownManifold_ && manifold_ != nullptr) manifolds.push_back(manifold_);
}

// The dispatcher's pool holds algorithms as large as the convex one at least; a larger one
// would be allocated past its slot, with no check in release builds.
static_assert(sizeof(CapsuleBoxCollisionAlgorithm) <= sizeof(btConvexConvexAlgorithm));

btCollisionAlgorithm* CapsuleBoxCollisionAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxCollisionAlgorithm));
  return new (memory) CapsuleBoxCollisionAlgorithm(info, body0, body1, m_swapped);
}

void CapsuleBoxCollisionAlgorithm::Register(btCollisionDispatcher& dispatcher) {
  // Stateless past construction, so one pair serves every dispatcher.
  static CreateFunc capsuleFirst;
  static CreateFunc boxFirst = [] {
    CreateFunc f;
    f.m_swapped = true;
    return f;
  }();
  dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleFirst);
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxFirst);
}

}  // namespace tumble
