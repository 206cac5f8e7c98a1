#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

class btCollisionDispatcher;
class btPersistentManifold;

namespace tumble {

// Contacts between a capsule and a box, worked out exactly in place of Bullet's GJK and EPA.
//
// The shapes are taken as Bullet's narrow phase takes them: the capsule as its segment and
// radius, the box as its half extents less its margin, rounded by the margin. Apart, the
// nearest points of the segment and the inner box give the normal and the distance; overlapping,
// the least push along the box's faces and the crosses of the segment with its edges, as EPA
// finds it. Where a box face is nearest, each end of the segment over that face is a point, so
// a capsule lying on a face rests on both ends from the step it lands.
//
// The manifold is filled as Bullet's convex-convex algorithm fills it: a compound's shared one,
// or its own made on the first call with its bodies in the order the algorithm is called with;
// points added through the manifold result (normal on the second body, from it towards the
// first) and refreshed after.
//
// The engine's CollisionDispatcher registers it; a plain btCollisionDispatcher keeps Bullet's.
class CapsuleBoxCollisionAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  CapsuleBoxCollisionAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                               const btCollisionObjectWrapper* body1, bool boxFirst);
  ~CapsuleBoxCollisionAlgorithm() override;

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* result) override;
  btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1, const btDispatcherInfo& info,
                                 btManifoldResult* result) override;
  void getAllContactManifolds(btManifoldArray& manifolds) override;

  // Makes `dispatcher` use this algorithm for capsule-box pairs in either order, from the next
  // pair it makes an algorithm for.
  static void Register(btCollisionDispatcher& dispatcher);

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
  };

 private:
  btPersistentManifold* manifold_;  // a compound's, shared with its other children, or our own
  bool ownManifold_ = false;
  bool boxFirst_;
};

}  // namespace tumble
