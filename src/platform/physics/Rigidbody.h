#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/core/ObjectMemory.h"
#include "platform/physics/ForceMode.h"
#include "platform/physics/ObjectStore.h"
#include "platform/physics/RigidbodyConstraints.h"
#include "platform/physics/ShapeStore.h"
#include "platform/reflect/TypeBuilder.h"

class btCollisionShape;
class btRigidBody;

namespace tumble {

class Collider;
class Joint;
class Transform;
class PhysicsWorld;

// A simulated body: the physics moves its object, and it moves with its colliders (those on
// its object and on children without a body of their own). Bodies never sleep.
//
// A kinematic body is moved, never simulated: by MovePosition/MoveRotation; by a velocity
// game code gives it in a step (SetVelocity, SetAngularVelocity), which takes it as far as
// that velocity goes in the step, as a floor streams along; and by a kinematic body above it,
// which carries it along in the same step when it moves. Moved any of these ways it has the
// speed of its move during the step, so it pushes what it meets and carries what stands on it.
// Otherwise it is held at rest where its transform is, and it goes wherever its transform is
// put (or, below a simulated body, wherever that body takes it). Simulated bodies below a
// kinematic one move on their own, and follow it only when it is put somewhere.
//
// The tunables are plain fields that the physics reads at every step, so writing them is
// cheap and takes effect at the next step. Forces added between steps act in that step.
class Rigidbody : public Component {
 public:
  TUMBLE_OBJECT_MEMORY

  float mass = 1.0f;  // kg
  // Linear and angular velocity scale by max(0, 1 − drag·h) each step.
  float drag = 0.0f;
  float angularDrag = 0.05f;
  float maxAngularVelocity = 7.0f;  // rad/s
  bool useGravity = true;
  // A kinematic body keeps its place (or goes where MovePosition sends it), ignores forces,
  // and pushes dynamic bodies.
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  Rigidbody();
  ~Rigidbody() override;

  Vector3 velocity() const;
  // On a kinematic body, the velocity it moves at in the coming step.
  void SetVelocity(const Vector3& v);
  Vector3 angularVelocity() const;  // rad/s, world axes
  void SetAngularVelocity(const Vector3& w);
  // The object's pose as the physics has it (the transform gets it after each step).
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 worldCenterOfMass() const;

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
  // A kinematic body moves there during the next step, pushing what it meets; a dynamic
  // one is put there, keeping its velocity.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<Rigidbody>& t);

 private:
  friend class PhysicsWorld;
  friend class Collider;
  friend class ContactTracker;
  friend class Joint;
  friend class CollisionObjectOwner;

  struct Accumulated {
    Vector3 force;           // N, or N·m
    Vector3 acceleration;    // m/s², or rad/s²
    Vector3 impulse;         // N·s, or N·m·s
    Vector3 velocityChange;  // m/s, or rad/s
    void Add(const Vector3& v, ForceMode mode);
  };

  bool built() const { return body_ != nullptr; }
  // (Re)makes the Bullet body from the attached colliders; keeps velocities.
  void Build(PhysicsWorld& world);
  void Release();
  // Before a step: tunables, teleports, kinematic moves, forces.
  void PrepareStep(float h);
  // PrepareStep when the tunables were not edited: it then touches nothing but this body (and
  // reads the body above, prepared before it), so bodies of other hierarchy trees may be
  // prepared at the same time; a line it owes the log waits for WriteOwedLog. Edited tunables
  // may take the body out of the Bullet world and back, or log: then it does nothing and says so.
  bool PrepareStepAlone(float h);
  // Teleports, kinematic moves and forces: PrepareStep after the tunables.
  void PrepareMotion(float h);
  // A kinematic body that nothing sent anywhere this step: moved by the velocity it was
  // given and carried by the body above, or held.
  void MoveKinematic(float h);
  // After a step: the new pose to the transform.
  void WriteBack();
  // WriteBack when it touches nothing but this body and its transform (the pose of a body
  // that stayed finite; an unmoved kinematic body, which writes nothing), so bodies of other
  // hierarchy trees may write theirs at the same time; otherwise it does nothing and says so.
  bool WriteBackAlone();
  void WritePose();
  void ApplyTunables(float h, bool force);
  bool TunablesApplied(float h) const;
  // Whether the body had to leave the Bullet world and come back.
  bool ApplyMassAndKinematic(bool kinematicChanged);
  void ApplyUseGravity();
  void ApplyDrag(float h);
  void ApplyConstraints();
  void ApplyLayer();
  void ApplyMaxAngularVelocity();
  // Asks the memory for what the per-step passes will read soon: first this body's own lines,
  // then (once those have come) the transform, object and Bullet body they point to.
  void PrefetchOwn() const;
  void PrefetchLinked() const;
  void ApplyAccumulated(float h);
  void Teleport(const Vector3& objectPosition, const Quaternion& objectRotation, bool keepVelocity);
  // A pose or velocity that is NaN or infinite (from game code: a NaN force, target or
  // transform) is caught here rather than spread through contacts and joints: the body goes
  // back to its last finite pose, at rest, and the first time says so in the log.
  void RestoreLastFinitePose();
  // What the log is told, the first time only; WriteOwedLog tells it.
  enum class OwedLog : uint8_t { None, MovedToNonFinite, MoveNonFinite, GivenNonFinite, TurnedNonFinite };
  void NoteNonFinite(OwedLog what);
  bool owesLog() const { return owedLog_ != OwedLog::None; }
  void WriteOwedLog();
  // The world frame of the object's parent. When nothing from the parent up is scaled
  // ("plain"), world and local poses differ by this frame alone, which saves walking the
  // hierarchy for every body twice a step; a parent body's frame is what it was last given.
  struct ParentFrame {
    Vector3 position;
    Quaternion rotation;
    bool plain = true;
  };
  ParentFrame FrameOfParent() const;
  // Teleports the body if its transform, or one above it, was moved by someone else.
  void CheckPlacement();
  // Centre of mass and inertia from the solid colliders; their poses relative to the centre.
  void ComputeMassProperties(std::vector<Vector3>& childPositions, std::vector<Quaternion>& childRotations);
  float SanitisedMass();
  Collider* ColliderAt(int childIndex) const;

  // Read or written at every step, kept together at the front: the per-step passes walk
  // thousands of bodies, and each cache line they touch costs more than the work on it.
  ObjectStore<btRigidBody>::Handle body_;
  Transform* ownTransform_ = nullptr;  // transform(), without the calls
  Rigidbody* parentBody_ = nullptr;    // the nearest body above, as of the last sort
  PhysicsWorld* world_ = nullptr;
  // What the body was last given, to apply edits of the plain fields.
  float appliedMass_ = -1.0f;  // the field as last read; the body may have a sanitised value
  float appliedDrag_ = -1.0f;
  float appliedAngularDrag_ = -1.0f;
  float appliedStep_ = 0.0f;
  float appliedMaxAngularVelocity_ = -1.0f;
  RigidbodyConstraints appliedConstraints_ = RigidbodyConstraints::None;
  int appliedLayer_ = 0;
  bool appliedKinematic_ = false;
  bool appliedGravity_ = true;
  bool pending_ = false;
  bool plainChain_ = true;  // this object and all above it unscaled, as of this step
  bool teleported_ = false;  // put somewhere by PrepareStep this step
  bool forcesPending_ = false;
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  bool movedThisStep_ = false;
  bool velocityGiven_ = false;  // by game code since the last step
  bool angularVelocityGiven_ = false;
  OwedLog owedLog_ = OwedLog::None;
  // What the physics last wrote to the transform, to tell a teleport from its own writes.
  unsigned writtenVersion_ = 0;
  Vector3 writtenPosition_;
  Quaternion writtenRotation_;
  Vector3 centerOfMass_;  // in the object's frame, without scale

  ShapeStore::Handle compound_;  // when one shape alone cannot stand for the colliders
  ShapeStore::Handle emptyShape_;
  std::vector<Collider*> colliders_;  // every collider attached, triggers too
  std::vector<Collider*> solids_;     // the shape's parts, by child index; null once removed
  std::vector<Joint*> joints_;        // joints built on this body, on either side
  Vector3 unitInertia_{1, 1, 1};      // principal inertia for 1 kg
  bool placed_ = false;               // by the world's sort, which puts parents before children
  uint32_t tree_ = 0;                 // the topmost body above it (or itself), by the sort's count
  bool massWarned_ = false;
  bool nonFiniteLogged_ = false;
  Vector3 initialVelocity_;
  Vector3 initialAngularVelocity_;
  Accumulated linear_;
  Accumulated angular_;
  Vector3 movePosition_;
  Quaternion moveRotation_;
  Vector3 kinematicTargetCenter_;  // where a moved kinematic body's centre of mass ends the step
  Quaternion kinematicTargetRotation_;
};

}  // namespace tumble
