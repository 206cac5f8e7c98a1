/*
 * Ties a collider component to its Bullet shape and collision object. Enabling registers it with
 * the PhysicsWorld; Build then makes the shape and, for a static collider or a trigger, a
 * collision object of its own, while a solid collider on a body gives only its shape. SyncPose
 * moves that object after its transform or its body, and Release undoes Build. For a collider on
 * an object below its body, the pose noted at build time is compared with the current one to
 * report movement the body's shape would not follow.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Debug.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/CollisionObjectOwner.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

namespace {

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

Collider::Collider() = default;

Collider::~Collider() {
  // OnDisable has normally taken it out already; this covers a component dropped without one.
  if (world_ != nullptr) world_->Remove(*this);
}

void Collider::OnEnable() { scene().System<PhysicsWorld>().Add(*this); }

void Collider::OnDisable() {
  if (world_ != nullptr) world_->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // The body chosen by Build holds only while the collider is registered, built and not waiting
  // for a rebuild; otherwise the hierarchy is searched afresh.
  if (world_ != nullptr && !pending_ && shape_ != nullptr) return body_;
  return FindBody();
}

// The search starts on the collider's own object, and a Rigidbody that is in no world is passed
// over in favour of one further up.
Rigidbody* Collider::FindBody() const {
  for (Transform* t = &transform(); t != nullptr; t = t->parent()) {
    for (const auto& c : t->gameObject().components()) {
      auto* body = dynamic_cast<Rigidbody*>(c.get());
      if (body != nullptr && body->world_ != nullptr) return body;
    }
  }
  return nullptr;
}

void Collider::WorldPose(Vector3& position, Quaternion& rotation) const {
  position = transform().TransformPoint(center);
  rotation = transform().rotation();
}

bool Collider::EditedSinceBuild() const {
  return ShapeParameters() != builtParameters_ || !(center == builtCenter_) || isTrigger != builtTrigger_ ||
         friction != builtFriction_ || bounciness != builtBounciness_;
}

void Collider::Build(PhysicsWorld& world, Rigidbody* body) {
  // These copies are taken before the early return below, so a collider refused by its body does
  // not count as edited until a field really changes.
  body_ = body;
  builtScale_ = Abs(transform().lossyScale());
  builtParameters_ = ShapeParameters();
  builtCenter_ = center;
  builtTrigger_ = isTrigger;
  builtFriction_ = friction;
  builtBounciness_ = bounciness;
  builtLayer_ = gameObject().layer;
  if (body != nullptr && !CanMoveWithBody()) {
    // Built as static it would be dragged along by the body's writes to its transform.
    Debug::LogError(TypeName() + " on '" + gameObject().Path() + "' cannot move with the Rigidbody on '" +
                    body->gameObject().Path() + "'; it collides with nothing");
    return;
  }
  shape_ = MakeShape(builtScale_, world.shapeStore());
  shape_->setUserPointer(this);  // contacts on a body of one collider find it from the shape
  if (body != nullptr && !isTrigger) return;  // a part of the body's shape

  object_ = std::make_unique<btCollisionObject>();
  object_->setCollisionShape(shape_.get());
  // A trigger on a body is kinematic because its pose is written from the body's; anything else
  // that gets here has no body and is static.
  int flags = body != nullptr ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object_->setCollisionFlags(flags);
  // A trigger riding on a body must look for overlaps with static colliders too; a static
  // collider only meets what moves.
  object_->forceActivationState(body != nullptr ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  object_->setFriction(friction);
  object_->setRestitution(bounciness);
  CollisionObjectOwner::SetCollider(*object_, *this, builtLayer_);
  WorldPose(syncedPosition_, syncedRotation_);
  object_->setWorldTransform(ToBullet(syncedPosition_, syncedRotation_));
  world.bulletWorld().addCollisionObject(object_.get(), btBroadphaseProxy::DefaultFilter,
                                         btBroadphaseProxy::AllFilter);
  // Release looks itself up in this list, so the entry must exist exactly as long as object_ does.
  world.freeColliders_.push_back(this);
}

// The collision object leaves the Bullet world before it is destroyed, and before the shape it
// points to is given up. Calling this on a collider that was never built does nothing harmful, as
// each part is checked for null.
void Collider::Release() {
  if (object_ != nullptr) {
    if (world_ != nullptr) {
      world_->bulletWorld().removeCollisionObject(object_.get());
      auto& list = world_->freeColliders_;
      list.erase(std::find(list.begin(), list.end(), this));
    }
    object_.reset();
  }
  // A body may still hold the shape until it is rebuilt.
  if (shape_ != nullptr) shape_->setUserPointer(nullptr);
  if (shape_ != nullptr && world_ != nullptr) world_->Retire(std::move(shape_));
  shape_.reset();
  body_ = nullptr;
}

// Needs object_, so it is for colliders in the world's free list, not for solid parts of a body.
void Collider::SyncPose() {
  if (gameObject().layer != builtLayer_) {
    // The pair cache only asks the layer filter about new pairs: re-adding asks again.
    builtLayer_ = gameObject().layer;
    CollisionObjectOwner::SetLayer(*object_, builtLayer_);
    world_->bulletWorld().removeCollisionObject(object_.get());
    world_->bulletWorld().addCollisionObject(object_.get(), btBroadphaseProxy::DefaultFilter,
                                             btBroadphaseProxy::AllFilter);
  }
  if (body_ != nullptr) {
    // The body's Bullet transform is used, not its object's, because the offset is relative to the
    // centre of mass.
    object_->setWorldTransform(body_->body_->getWorldTransform() *
                               btTransform(ToBullet(bodyRotation_), ToBullet(bodyOffset_)));
    return;
  }
  Vector3 p;
  Quaternion r;
  WorldPose(p, r);
  // Exact comparison is enough here: an untouched transform gives the same values again, and the
  // write and bounds update are skipped.
  if (p == syncedPosition_ && r == syncedRotation_) return;
  syncedPosition_ = p;
  syncedRotation_ = r;
  object_->setWorldTransform(ToBullet(p, r));
  world_->bulletWorld().updateSingleAabb(object_.get());
}

// Undoes the body object's position and rotation but not its scale. With the body at (10, 0, 0)
// turned 180° about y and the collider's centre at (12, 0, 0), the difference (2, 0, 0) becomes
// (-2, 0, 0).
void Collider::PoseOnBody(Vector3& position, Quaternion& rotation) const {
  const Transform& bodyObject = body_->transform();
  WorldPose(position, rotation);
  const Quaternion toBody = Quaternion::Inverse(bodyObject.rotation());
  position = toBody * (position - bodyObject.position());
  rotation = toBody * rotation;
}

// The body's own transform is left out of the sum, so a moving body does not set off the check for
// its parts. The sum is compared for equality only, so wrapping round does not matter.
unsigned Collider::ChainVersion() const {
  unsigned sum = 0;
  for (const Transform* t = &transform(); t != nullptr && t != &body_->transform(); t = t->parent()) sum += t->version();
  return sum;
}

void Collider::NotePlacementOnBody(const Rigidbody& body) {
  belowBody_ = &body.transform() != &transform();
  movedReported_ = false;
  // On the body's own object there is no transform in between to move it, so nothing is recorded.
  if (!belowBody_) return;
  placedChainVersion_ = ChainVersion();
  PoseOnBody(placedPosition_, placedRotation_);
}

bool Collider::PlacementToCheck() const {
  // Transforms count their writes: only a write between the collider and its body can move it.
  return ChainVersion() != placedChainVersion_ && !movedReported_;
}

void Collider::CheckPlacementOnBody() {
  if (!PlacementToCheck()) return;
  // Stored before the comparison, so a write that changed nothing of note is looked at once and
  // not again until the next write.
  placedChainVersion_ = ChainVersion();
  Vector3 p;
  Quaternion r;
  PoseOnBody(p, r);
  constexpr float kTolerance = 1e-4f;
  // The reference stays the pose from build time, so small moves add up instead of each passing on
  // its own. The limits are 0.1 mm and, as the dot product is the cosine of half the angle, about
  // 0.16°. The absolute value is needed because q and -q are the same rotation.
  if ((p - placedPosition_).sqrMagnitude() <= kTolerance * kTolerance &&
      std::fabs(Quaternion::Dot(r, placedRotation_)) >= 1.0f - 1e-6f) {
    return;
  }
  movedReported_ = true;
  Debug::LogError(TypeName() + " on '" + gameObject().Path() + "' moved against its body on '" +
                  body_->gameObject().Path() +
                  "', whose shape keeps it where it was: a collider that moves on its own needs a Rigidbody of its "
                  "own (kinematic for a moving obstacle)");
}

void Collider::OnDrawGizmos() {
  if (!DebugDraw::enabled) return;
  DrawShape(isTrigger ? Color(1.0f, 0.8f, 0.2f) : Color(0.3f, 1.0f, 0.4f));
}

}  // namespace tumble
