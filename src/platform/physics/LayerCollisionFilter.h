#pragma once

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace tumble {

// Decides which collision objects may touch: the project's layer table
// (LayerMask::LayersCollide), never two static colliders, never a body with itself (a trigger
// on a body against the body's own colliders).
class LayerCollisionFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

}  // namespace tumble
