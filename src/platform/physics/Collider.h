#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/core/ObjectMemory.h"
#include "platform/physics/ShapeStore.h"
#include "platform/reflect/TypeBuilder.h"

class btCollisionObject;
class btCollisionShape;

namespace tumble {

class PhysicsWorld;
class Rigidbody;

// The shape an object collides with. A collider moves with the nearest Rigidbody on its
// object or above it (several colliders of one body form a compound); with none above it,
// it is static and follows its transform when something moves it. A trigger reports
// overlaps (OnTriggerEnter/Exit) and never pushes.
//
// A collider on an object below its body is part of that body's shape, fixed where it was
// when the body was built. Moving it against the body afterwards (game code or an animation
// writing its transform, or one between it and the body) is an error, logged once: it would
// be drawn in one place and collide in another. A part that moves on its own needs a
// Rigidbody of its own, kinematic for a moving obstacle. Re-parenting a collider under
// another body moves it to that body's shape.
//
// Shapes are sized by the object's scale when they are built; fields edited at run time
// rebuild the shape at the next step.
class Collider : public Component {
 public:
  TUMBLE_OBJECT_MEMORY

  bool isTrigger = false;
  Vector3 center;  // in the object's local space
  // Bullet multiplies the two colliders' values for a contact; a body with several
  // colliders uses its first one's.
  float friction = 0.6f;
  float bounciness = 0.0f;

  Collider();
  ~Collider() override;

  // The body this collider moves with, or null when it is static.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDrawGizmos() override;

 protected:
  // The shape in the collider's own frame (centre at the origin), sized by `scale`.
  virtual ShapeStore::Handle MakeShape(const Vector3& scale, ShapeStore& store) const = 0;
  // The share of the body's mass this collider carries, by volume.
  virtual float Volume(const Vector3& scale) const = 0;
  // The values MakeShape reads, to tell when they were edited.
  virtual std::array<float, 4> ShapeParameters() const = 0;
  // False for a shape no body can carry: under a body it is left out, with an error line.
  virtual bool CanMoveWithBody() const { return true; }
  virtual void DrawShape(const Color& color) const = 0;

  // Sizes, radii and heights in metres: Bullet loses all precision on shapes far larger
  // than the world they sit in.
  static constexpr FieldRange kExtentRange{0.0f, 1e4f};

  template <class T>
  static void ReflectCommon(TypeBuilder<T>& t) {
    t.template Field<bool>("isTrigger", &T::isTrigger)
        .template Field<Vector3>("center", &T::center)
        .template Field<float>("friction", &T::friction)
        .template Field<float>("bounciness", &T::bounciness);
  }

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;
  friend class ContactTracker;
  friend class CollisionObjectOwner;

  // Where the collider sits in the world: its centre and its object's rotation.
  void WorldPose(Vector3& position, Quaternion& rotation) const;
  // The nearest enabled body at or above this object.
  Rigidbody* FindBody() const;
  bool EditedSinceBuild() const;
  // Makes the shape, and the collision object of a static collider or a trigger.
  void Build(PhysicsWorld& world, Rigidbody* body);
  void Release();
  // Moves a static collider's or a trigger's collision object to where it now is.
  void SyncPose();
  // Where it sits on its body's object as the body is built, and the check, for a collider
  // on an object below the body, that it stays there.
  void NotePlacementOnBody(const Rigidbody& body);
  void CheckPlacementOnBody();
  // Whether CheckPlacementOnBody has something to look at: a write between the collider and its
  // body since it last looked, and no report yet.
  bool PlacementToCheck() const;
  unsigned ChainVersion() const;
  void PoseOnBody(Vector3& position, Quaternion& rotation) const;

  // What the shape was built from, compared with the fields at every step: kept next to
  // the public fields, so the check touches as few cache lines as it can.
  std::array<float, 4> builtParameters_{};
  Vector3 builtCenter_;
  float builtFriction_ = 0.0f;
  float builtBounciness_ = 0.0f;
  bool builtTrigger_ = false;
  bool pending_ = false;  // waiting in the world's build list
  int builtLayer_ = 0;
  Vector3 builtScale_;

  PhysicsWorld* world_ = nullptr;
  uint32_t registration_ = 0;  // counts registrations, so contact bookkeeping can tell a re-enabled collider
  Rigidbody* body_ = nullptr;  // the body it was built into
  ShapeStore::Handle shape_;
  std::unique_ptr<btCollisionObject> object_;  // static colliders and triggers only
  // Pose relative to the body's centre of mass: a trigger on a body follows it this way.
  Vector3 bodyOffset_;
  Quaternion bodyRotation_;
  Vector3 syncedPosition_;
  Quaternion syncedRotation_;
  // For a collider below its body: the transforms between them, as last looked at, and its
  // pose in the body object's frame when the body was built.
  bool belowBody_ = false;
  bool movedReported_ = false;
  unsigned placedChainVersion_ = 0;
  Vector3 placedPosition_;
  Quaternion placedRotation_;
};

}  // namespace tumble
