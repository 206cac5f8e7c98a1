/*
 * Keeps a Bullet body in step with the component's fields and its Transform. Build makes the
 * shape, mass properties and body; before each step PrepareStep or PrepareStepAlone passes on
 * edits, follows outside writes to the transform, sets up kinematic moves and applies gathered
 * forces; afterwards WriteBack or WriteBackAlone puts the pose into the transform. The written
 * version, position and rotation record what the two last agreed on, which is how an outside write
 * is told from the body's own. Parents must be prepared and written back before children, which
 * read their parent body's results.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/CollisionObjectOwner.h"
#include "platform/physics/DynamicsWorld.h"
#include "platform/physics/PhysicsWorld.h"

namespace tumble {

namespace {

constexpr float kMinMass = 1e-7f;
// Beyond this, contacts with ordinary bodies lose every digit of the lighter one.
constexpr float kMaxMass = 1e9f;
// Differences below these are rounding in the transform hierarchy, not a teleport.
constexpr float kTeleportDistance = 1e-4f;
// The dot of two unit quaternions is the cosine of half the angle between them, so this allows
// about 0.0028 radians, or 0.16 degrees. Build also uses it to tell whether a lone collider is
// unrotated.
constexpr float kTeleportDot = 1.0f - 1e-6f;

// One sum for the lot: NaN and infinity survive addition, so one test covers eighteen numbers.
bool IsFinite(const btTransform& pose, const btVector3& velocity, const btVector3& angularVelocity) {
  // Opposite infinities add up to NaN, which fails the test as well.
  const btMatrix3x3& b = pose.getBasis();
  const btVector3 sum = pose.getOrigin() + b[0] + b[1] + b[2] + velocity + angularVelocity;
  return std::isfinite(sum.x() + sum.y() + sum.z());
}

bool IsFinite(const Vector3& p, const Quaternion& r) { return std::isfinite(p.x + p.y + p.z + r.x + r.y + r.z + r.w); }

// Velocity scales by max(0, 1 − drag·h) per step; Bullet scales it by (1 − d)^h.
btScalar BulletDamping(float drag, float h) {
  // The negated comparison sends a NaN drag here too. With drag 1 and h 0.02, perStep is 0.98 and
  // the result is 1 - 0.98^50, about 0.636; Bullet's (1 - 0.636)^0.02 then gives 0.98 again.
  if (!(drag > 0.0f) || h <= 0.0f) return 0;
  const float perStep = 1.0f - drag * h;
  // Drag 60 at h 0.02 would scale by -0.2 and turn the motion round; full damping stops it
  // instead.
  if (perStep <= 0.0f) return 1;
  return 1 - std::pow(perStep, 1.0f / h);
}

btVector3 Factors(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y, RigidbodyConstraints z) {
  return {HasAny(c, x) ? btScalar(0) : btScalar(1), HasAny(c, y) ? btScalar(0) : btScalar(1),
          HasAny(c, z) ? btScalar(0) : btScalar(1)};
}

}  // namespace

// The four sums stay apart until ApplyAccumulated, because each needs a different mix of step
// length and inverse mass.
void Rigidbody::Accumulated::Add(const Vector3& v, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
      force += v;
      break;
    case ForceMode::Acceleration:
      acceleration += v;
      break;
    case ForceMode::Impulse:
      impulse += v;
      break;
    case ForceMode::VelocityChange:
      velocityChange += v;
      break;
  }
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass, FieldRange{kMinMass, kMaxMass})
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("constraints", &Rigidbody::constraints)
      .Property("velocity", &Rigidbody::velocity)
      .Property("angularVelocity", &Rigidbody::angularVelocity);
}

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  // PhysicsWorld lists its bodies by raw pointer, so this one must leave before it is destroyed.
  if (world_ != nullptr) world_->Remove(*this);
}

void Rigidbody::OnEnable() {
  // Stored before the world learns of the body, since the per-step methods go through this
  // pointer.
  ownTransform_ = &transform();
  scene().System<PhysicsWorld>().Add(*this);
}

void Rigidbody::OnDisable() {
  if (world_ != nullptr) world_->Remove(*this);
}

// Without a Bullet body the initial velocity stands in. Build hands it to the new body and Release
// saves it back, so a velocity outlives the Bullet body.
Vector3 Rigidbody::velocity() const { return body_ ? FromBullet(body_->getLinearVelocity()) : initialVelocity_; }

void Rigidbody::SetVelocity(const Vector3& v) {
  // Matters to a kinematic body: MoveKinematic moves it by its velocity only if one was set since
  // the last preparation.
  velocityGiven_ = true;
  if (body_) {
    body_->setLinearVelocity(ToBullet(v));
  } else {
    initialVelocity_ = v;
  }
}

Vector3 Rigidbody::angularVelocity() const {
  return body_ ? FromBullet(body_->getAngularVelocity()) : initialAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  angularVelocityGiven_ = true;
  if (body_) {
    body_->setAngularVelocity(ToBullet(w));
  } else {
    initialAngularVelocity_ = w;
  }
}

Quaternion Rigidbody::rotation() const {
  return body_ ? FromBullet(body_->getWorldTransform().getRotation()) : transform().rotation();
}

Vector3 Rigidbody::position() const {
  if (!body_) return transform().position();
  const btTransform& t = body_->getWorldTransform();
  // Bullet's origin is the centre of mass, not the object's. With no rotation, a centre of mass of
  // (0, 1, 0) and a Bullet origin of (0, 3, 0), the object is at (0, 2, 0).
  return FromBullet(t.getOrigin() - t.getBasis() * ToBullet(centerOfMass_));
}

Vector3 Rigidbody::worldCenterOfMass() const {
  if (body_) return FromBullet(body_->getWorldTransform().getOrigin());
  // centerOfMass_ is measured in world units along the object's axes, so it is rotated but not
  // scaled.
  return transform().position() + transform().rotation() * centerOfMass_;
}

// Only stored here; the velocity changes when the next step is prepared, so reading it straight
// after shows no effect.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  linear_.Add(force, mode);
  forcesPending_ = true;
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  angular_.Add(torque, mode);
  forcesPending_ = true;
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
  AddForce(force, mode);
  // The lever arm is taken from the centre of mass at the time of the call. An arm of (1, 0, 0)
  // and a force of (0, 10, 0) give a torque of (0, 0, 10).
  AddTorque(Vector3::Cross(position - worldCenterOfMass(), force), mode);
}

void Rigidbody::MovePosition(const Vector3& position) {
  // A later call before the next step replaces the target; PrepareMotion uses it once and clears
  // the flag.
  movePosition_ = position;
  hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  moveRotation_ = Quaternion::Normalize(rotation);
  hasMoveRotation_ = true;
}

Collider* Rigidbody::ColliderAt(int childIndex) const {
  // Without a compound the body uses one collider's shape directly, so the index says nothing.
  // With one, child i is solids_[i], because Build adds the children in that order.
  if (compound_ == nullptr) return solids_.empty() ? nullptr : solids_.front();
  return childIndex >= 0 && childIndex < static_cast<int>(solids_.size()) ? solids_[childIndex] : nullptr;
}

float Rigidbody::SanitisedMass() {
  // NaN fails the comparison and infinity the second test. A NaN mass never equals appliedMass_
  // and so comes here at each step; massWarned_ holds the log to one line until the mass is valid
  // again.
  if (mass >= kMinMass && std::isfinite(mass)) {
    massWarned_ = false;
    return mass;
  }
  if (!massWarned_) {
    char text[64];
    std::snprintf(text, sizeof text, "got %g; using %g", static_cast<double>(mass), static_cast<double>(kMinMass));
    Debug::LogError("Rigidbody on '" + gameObject().Path() + "': mass must be a positive number, " + text);
    massWarned_ = true;
  }
  return kMinMass;
}

// Sets centerOfMass_ and unitInertia_ from solids_, taking density as uniform, and fills both
// vectors in the order of solids_ with poses in the object's axes, the positions relative to the
// centre of mass. The inertia is for a total mass of 1, so a mass edit only has to multiply it.
void Rigidbody::ComputeMassProperties(std::vector<Vector3>& positions, std::vector<Quaternion>& rotations) {
  const Vector3 objectPosition = transform().position();
  const Quaternion toObject = Quaternion::Inverse(transform().rotation());
  positions.clear();
  rotations.clear();
  std::vector<float> volumes;
  float total = 0.0f;
  Vector3 weighted;
  for (Collider* c : solids_) {
    Vector3 p;
    Quaternion r;
    c->WorldPose(p, r);
    positions.push_back(toObject * (p - objectPosition));
    rotations.push_back(Quaternion::Normalize(toObject * r));
    // The floor keeps the total above zero when the parts have no volume; such parts then weigh
    // the same.
    volumes.push_back(std::max(c->Volume(c->builtScale_), 1e-12f));
    total += volumes.back();
    weighted += positions.back() * volumes.back();
  }
  // Volumes of 1 at x = 0 and 3 at x = 4 put the centre at 12 / 4 = 3.
  centerOfMass_ = total > 0.0f ? weighted / total : Vector3::Zero();
  if (solids_.empty()) {
    // A solid cube of side 1 and mass 1 has (1 + 1) / 12 = 1/6 about each axis.
    unitInertia_ = Vector3(1.0f, 1.0f, 1.0f) / 6.0f;  // a 1 m cube
    return;
  }
  // Sum the parts' inertia about the centre of mass; the diagonal stands for the whole.
  btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (size_t i = 0; i < solids_.size(); ++i) {
    positions[i] -= centerOfMass_;
    const btScalar m = volumes[i] / total;
    btVector3 local;
    solids_[i]->shape_->calculateLocalInertia(m, local);
    const btMatrix3x3 r(ToBullet(rotations[i]));
    const btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
    const btVector3 d = ToBullet(positions[i]);
    // The parallel axis theorem: what a part adds by lying off the centre. A share of 0.25 at d =
    // (-3, 0, 0) adds 0.25 * 9 = 2.25 about y and z and nothing about x.
    const btMatrix3x3 parallel(m * (d.dot(d) - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(),
                               -m * d.y() * d.x(), m * (d.dot(d) - d.y() * d.y()), -m * d.y() * d.z(),
                               -m * d.z() * d.x(), -m * d.z() * d.y(), m * (d.dot(d) - d.z() * d.z()));
    // Turns the part's own diagonal inertia into the object's axes, where the parts can be added.
    const btMatrix3x3 rotated = r * diag * r.transpose();
    for (int row = 0; row < 3; ++row) inertia[row] += rotated[row] + parallel[row];
  }
  constexpr float kMinInertia = 1e-9f;
  // Bullet takes an inertia of zero to mean that the axis cannot turn, hence the floor.
  unitInertia_ = {std::max(float(inertia[0][0]), kMinInertia), std::max(float(inertia[1][1]), kMinInertia),
                  std::max(float(inertia[2][2]), kMinInertia)};
}

// Makes the Bullet body, or refits the existing one after its colliders changed, which keeps its
// velocity. Triggers are left out of solids_, so they add neither shape nor mass.
void Rigidbody::Build(PhysicsWorld& world) {
  solids_.clear();
  for (Collider* c : colliders_) {
    if (!c->builtTrigger_ && c->shape_ != nullptr) solids_.push_back(c);
  }
  std::vector<Vector3> positions;
  std::vector<Quaternion> rotations;
  const Vector3 oldCenter = centerOfMass_;
  ComputeMassProperties(positions, rotations);

  // Retired, not destroyed: an existing body still points at the old compound until
  // setCollisionShape below.
  if (compound_ != nullptr) world.Retire(std::move(compound_));
  btCollisionShape* shape = nullptr;
  // A lone collider lies at the centre of mass by definition, so only its rotation decides whether
  // its shape can serve directly. Otherwise a compound holds the offsets; above 8 children it also
  // gets Bullet's bounding box tree.
  if (solids_.empty()) {
    if (emptyShape_ == nullptr) emptyShape_ = ShapeStore::Adopt(std::make_unique<btCompoundShape>());
    shape = emptyShape_.get();
  } else if (solids_.size() == 1 && std::fabs(rotations[0].w) > kTeleportDot) {
    shape = solids_[0]->shape_.get();  // the common case: one collider at the centre, no compound
  } else {
    auto compound = std::make_unique<btCompoundShape>(solids_.size() > 8);
    for (size_t i = 0; i < solids_.size(); ++i) {
      compound->addChildShape(ToBullet(positions[i], rotations[i]), solids_[i]->shape_.get());
    }
    shape = compound.get();
    compound_ = ShapeStore::Adopt(std::move(compound));
  }

  const Vector3 objectPosition = transform().position();
  const Quaternion objectRotation = transform().rotation();
  const btTransform pose = ToBullet(objectPosition + objectRotation * centerOfMass_, objectRotation);
  btDiscreteDynamicsWorld& bullet = world.bulletWorld();
  if (body_ == nullptr) {
    // Mass 1 is provisional: the forced ApplyTunables below sets the real mass or makes the body
    // kinematic. There is no motion state because WritePose copies the pose itself.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape, ToBullet(unitInertia_));
    info.m_startWorldTransform = pose;
    body_ = world.bodyStore().Make(info);
    body_->setLinearVelocity(ToBullet(initialVelocity_));
    body_->setAngularVelocity(ToBullet(initialAngularVelocity_));
  } else {
    // Out of the world while its shape and pose change; adding it again below registers it with
    // the new bounds.
    if (body_->isInWorld()) bullet.removeRigidBody(body_.get());
    body_->setCollisionShape(shape);
    body_->setWorldTransform(pose);
    body_->setInterpolationWorldTransform(pose);
  }
  // Bodies never fall asleep, so a velocity set at any time acts without a wake-up.
  body_->forceActivationState(DISABLE_DEACTIVATION);
  appliedLayer_ = gameObject().layer;
  CollisionObjectOwner::SetBody(*body_, *this, appliedLayer_);
  // Bullet has one friction and one restitution per collision object, so the first solid
  // collider's values stand for the whole body.
  if (!solids_.empty()) {
    body_->setFriction(solids_[0]->friction);
    body_->setRestitution(solids_[0]->bounciness);
  }
  bullet.addRigidBody(body_.get());
  // Drag depends on the step length; before the first step there is none applied, so the engine's
  // fixed step is used.
  ApplyTunables(appliedStep_ > 0.0f ? appliedStep_ : Time::fixedDeltaTime, true);

  for (Collider* c : colliders_) {
    c->NotePlacementOnBody(*this);
    if (c->object_ == nullptr) continue;
    Vector3 p;
    Quaternion r;
    c->WorldPose(p, r);
    // A collider with its own collision object keeps its pose relative to the centre-of-mass
    // frame, the same frame that Bullet moves.
    const btTransform relative = pose.inverse() * ToBullet(p, r);
    c->bodyOffset_ = FromBullet(relative.getOrigin());
    c->bodyRotation_ = FromBullet(relative.getRotation());
  }
  // Body and transform agree now; without this record the next CheckPlacement would take the
  // difference for an outside move.
  writtenVersion_ = transform().version();
  writtenPosition_ = objectPosition;
  writtenRotation_ = objectRotation;
  // Joint frames sit in the centre-of-mass frame: they must be made again when it moves.
  if (!(oldCenter == centerOfMass_)) world.ReleaseJointsOf(*this);
}

void Rigidbody::Release() {
  if (body_ == nullptr) return;
  // Joints go first because they refer to this body, then the body leaves the world, and only then
  // may its compound be retired.
  if (world_ != nullptr) {
    world_->ReleaseJointsOf(*this);
    if (body_->isInWorld()) world_->bulletWorld().removeRigidBody(body_.get());
    if (compound_ != nullptr) world_->Retire(std::move(compound_));
  }
  // Read while body_ still exists: after the reset both getters would return the old initial
  // values.
  initialVelocity_ = velocity();
  initialAngularVelocity_ = angularVelocity();
  body_.reset();
  compound_.reset();
  solids_.clear();
}

// An exact comparison with what was last applied. The step length is among the values because the
// damping was worked out for it.
bool Rigidbody::TunablesApplied(float h) const {
  return mass == appliedMass_ && isKinematic == appliedKinematic_ && useGravity == appliedGravity_ &&
         drag == appliedDrag_ && angularDrag == appliedAngularDrag_ && h == appliedStep_ &&
         constraints == appliedConstraints_ && maxAngularVelocity == appliedMaxAngularVelocity_ &&
         gameObject().layer == appliedLayer_;
}

// Passes edited fields on to the Bullet body; force passes all of them. (PrepareStep calls it
// only when TunablesApplied finds an edit.)
void Rigidbody::ApplyTunables(float h, bool force) {
  const bool kinematicChanged = force || isKinematic != appliedKinematic_;
  bool readded = false;
  // Mass comes before gravity because Bullet stores gravity as a force, acceleration times mass,
  // and setGravity leaves that force alone while the inverse mass is zero.
  if (kinematicChanged || mass != appliedMass_) readded = ApplyMassAndKinematic(kinematicChanged);
  if (kinematicChanged || useGravity != appliedGravity_) ApplyUseGravity();
  if (force || drag != appliedDrag_ || angularDrag != appliedAngularDrag_ || h != appliedStep_) ApplyDrag(h);
  if (force || constraints != appliedConstraints_) ApplyConstraints();
  if (gameObject().layer != appliedLayer_) {
    ApplyLayer();
    readded = true;
  }
  // A body that enters the world again has no speed cap there.
  if (force || readded || maxAngularVelocity != appliedMaxAngularVelocity_) ApplyMaxAngularVelocity();
}

// Returns whether the body left the world and came back, which tells ApplyTunables to set the
// speed cap again.
bool Rigidbody::ApplyMassAndKinematic(bool kinematicChanged) {
  btDiscreteDynamicsWorld& bullet = world_->bulletWorld();
  const float m = SanitisedMass();
  const bool readd = kinematicChanged && body_->isInWorld();
  // Bullet sorts bodies into static, kinematic and dynamic when they enter the world.
  if (readd) bullet.removeRigidBody(body_.get());
  // Both marks are cleared first and the result is set after setMassProps, so it overrides the
  // static mark which that call changes by itself.
  int flags = body_->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (isKinematic) {
    body_->setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;  // setMassProps(0) marked it static
  } else {
    body_->setMassProps(m, ToBullet(unitInertia_ * m));
  }
  body_->setCollisionFlags(flags);
  body_->updateInertiaTensor();
  if (readd) bullet.addRigidBody(body_.get());
  appliedKinematic_ = isKinematic;
  // The raw field is kept, not the corrected mass: a mass of 0 then compares equal at the next
  // step instead of looking like a fresh edit.
  appliedMass_ = mass;
  return readd;
}

void Rigidbody::ApplyUseGravity() {
  // Re-entering the world gives a body the world's gravity unless told otherwise.
  const int flags = body_->getFlags();
  body_->setFlags(useGravity ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY);
  body_->setGravity(useGravity ? world_->bulletWorld().getGravity() : btVector3(0, 0, 0));
  appliedGravity_ = useGravity;
}

void Rigidbody::ApplyDrag(float h) {
  body_->setDamping(BulletDamping(drag, h), BulletDamping(angularDrag, h));
  appliedDrag_ = drag;
  appliedAngularDrag_ = angularDrag;
  appliedStep_ = h;
}

void Rigidbody::ApplyConstraints() {
  using C = RigidbodyConstraints;
  body_->setLinearFactor(Factors(constraints, C::FreezePositionX, C::FreezePositionY, C::FreezePositionZ));
  body_->setAngularFactor(Factors(constraints, C::FreezeRotationX, C::FreezeRotationY, C::FreezeRotationZ));
  appliedConstraints_ = constraints;
}

void Rigidbody::ApplyLayer() {
  // The pair cache only asks the layer filter about new pairs: re-adding asks again.
  btDiscreteDynamicsWorld& bullet = world_->bulletWorld();
  appliedLayer_ = gameObject().layer;
  // The new layer has to be in place before the body is added again, since pairs made from then on
  // are filtered by it.
  CollisionObjectOwner::SetLayer(*body_, appliedLayer_);
  bullet.removeRigidBody(body_.get());
  bullet.addRigidBody(body_.get());
  body_->setGravity(useGravity ? bullet.getGravity() : btVector3(0, 0, 0));
}

void Rigidbody::ApplyMaxAngularVelocity() {
  world_->dynamicsWorld().SetAngularSpeedCap(*body_, maxAngularVelocity);
  appliedMaxAngularVelocity_ = maxAngularVelocity;
}

// Puts the Bullet body where the object is to be, at once and without sweeping the space between.
// Callers pass the object's pose; the shift to the centre of mass happens here.
void Rigidbody::Teleport(const Vector3& objectPosition, const Quaternion& objectRotation, bool keepVelocity) {
  // The body stays where it is; the write-back then puts the transform right too.
  if (!IsFinite(objectPosition, objectRotation)) {
    NoteNonFinite(OwedLog::MovedToNonFinite);
    return;
  }
  const Quaternion r = Quaternion::Normalize(objectRotation);
  const btTransform pose = ToBullet(objectPosition + r * centerOfMass_, r);
  body_->setWorldTransform(pose);
  body_->setInterpolationWorldTransform(pose);
  if (!keepVelocity) {
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
  }
  // The world inertia tensor depends on the rotation, and torques are applied with it later in the
  // same preparation.
  body_->updateInertiaTensor();
  // Bodies below this one read the flag later in the step and check their own placement because of
  // it.
  teleported_ = true;
  writtenVersion_ = ownTransform_->version();
  writtenPosition_ = objectPosition;
  writtenRotation_ = r;
}

void Rigidbody::PrefetchOwn() const {
  // The tunables and the per-step block, which end where compound_ begins.
  const char* self = reinterpret_cast<const char*>(this);
  // Relies on the order of the members: a per-step field declared after compound_ would not be
  // fetched ahead. The stride of 64 bytes is the usual cache line.
  const char* end = reinterpret_cast<const char*>(&compound_);
  for (const char* p = self; p < end; p += 64) __builtin_prefetch(p);
}

void Rigidbody::PrefetchLinked() const {
  const char* t = reinterpret_cast<const char*>(ownTransform_);
  __builtin_prefetch(t);
  __builtin_prefetch(t + 64);
  __builtin_prefetch(&gameObject().layer);
  // The Bullet bodies lie side by side in the order walked: the processor fetches them ahead.
}

// Gives the parent's pose, and whether every scale from the parent up is one, so that a child's
// pose is plain rotation and translation. A parent carrying a body answers from its last written
// pose, which spares the walk up the hierarchy.
Rigidbody::ParentFrame Rigidbody::FrameOfParent() const {
  const Transform* p = ownTransform_->parent();
  if (p == nullptr) return {};
  if (parentBody_ != nullptr && parentBody_->ownTransform_ == p) {
    return {parentBody_->writtenPosition_, parentBody_->writtenRotation_, parentBody_->plainChain_};
  }
  for (const Transform* a = p; a != nullptr; a = a->parent()) {
    // A single scaled ancestor is enough to make callers use the Transform's own conversions.
    if (!(a->localScale() == Vector3::One())) return {{}, {}, false};
  }
  return {p->position(), p->rotation(), true};
}

void Rigidbody::CheckPlacement() {
  const Transform& t = *ownTransform_;
  const ParentFrame frame = FrameOfParent();
  // Kept for the bodies directly below, whose FrameOfParent reads it instead of walking up.
  plainChain_ = frame.plain && t.localScale() == Vector3::One();
  Vector3 p;
  Quaternion r;
  if (frame.plain) {
    p = frame.position + frame.rotation * t.localPosition();
    r = Quaternion::Normalize(frame.rotation * t.localRotation());
  } else {
    p = t.position();
    r = t.rotation();
  }
  // A changed version is enough by itself; the pose comparison catches a move made further up. A
  // drift of 0.05 mm is ignored, one of 1 mm moves the body. The absolute value is needed because
  // q and -q are the same rotation.
  if (t.version() != writtenVersion_ || (p - writtenPosition_).sqrMagnitude() > kTeleportDistance * kTeleportDistance ||
      std::fabs(Quaternion::Dot(r, writtenRotation_)) < kTeleportDot) {
    Teleport(p, r, true);
  }
}

// Inline in both callers: thousands of bodies a step, each a call more otherwise.
[[gnu::always_inline]] inline void Rigidbody::PrepareMotion(float h) {
  // Someone else wrote the transform, or moved an object above it: the body goes there.
  // Untouched since the write-back, under a body that stayed where it was, it is where it was
  // left (most parts of a ragdoll): no need to compose its pose to see that.
  // A kinematic body below a simulated one is moved by it through the hierarchy only, so
  // it is checked at every step.
  const Transform& t = *ownTransform_;
  // Cleared before the placement check, so children prepared later see whether the body jumped in
  // this step.
  teleported_ = false;
  const bool underUnmovedBody = parentBody_ != nullptr && parentBody_->ownTransform_ == t.parent() &&
                                !parentBody_->teleported_ && parentBody_->plainChain_ &&
                                (parentBody_->appliedKinematic_ || !appliedKinematic_);
  if (t.version() != writtenVersion_ || !underUnmovedBody) CheckPlacement();

  movedThisStep_ = hasMovePosition_ || hasMoveRotation_;
  if (movedThisStep_) {
    // Whichever half was not asked for keeps the body's present value.
    const Vector3 to = hasMovePosition_ ? movePosition_ : position();
    const Quaternion turn = hasMoveRotation_ ? moveRotation_ : rotation();
    if (!IsFinite(to, turn)) {
      NoteNonFinite(OwedLog::MoveNonFinite);
      movedThisStep_ = false;
    } else if (appliedKinematic_) {
      // It moves there during the step; WriteBack puts it at the target.
      kinematicTargetCenter_ = to + turn * centerOfMass_;
      kinematicTargetRotation_ = turn;
      btVector3 v;
      btVector3 w;
      // The velocity that covers the gap in one step, so that bodies in contact feel the move: 0.1
      // m in 0.02 s is 5 m/s.
      btTransformUtil::calculateVelocity(body_->getWorldTransform(), ToBullet(kinematicTargetCenter_, turn), h, v, w);
      body_->setLinearVelocity(v);
      body_->setAngularVelocity(w);
    } else {
      // A dynamic body jumps to the target at once and keeps its velocity.
      Teleport(to, turn, true);
    }
    hasMovePosition_ = hasMoveRotation_ = false;
  } else if (appliedKinematic_) {
    MoveKinematic(h);
  }
  // Cleared only after MoveKinematic has read them, so a given velocity moves a kinematic body for
  // one step.
  velocityGiven_ = angularVelocityGiven_ = false;

  // Comes after any teleport, because the inertia used for torques must match the new rotation.
  ApplyAccumulated(h);
  // Caught before the step, a NaN velocity never reaches the bodies this one touches.
  const btVector3 speeds = body_->getLinearVelocity() + body_->getAngularVelocity();
  if (!std::isfinite(speeds.x() + speeds.y() + speeds.z())) {
    NoteNonFinite(OwedLog::GivenNonFinite);
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
  }
}

void Rigidbody::PrepareStep(float h) {
  // The fields are compared here, where the common case (nothing edited) costs no call.
  if (!TunablesApplied(h)) ApplyTunables(h, false);
  // Runs after the edits, since it goes by appliedKinematic_ and not by the field.
  PrepareMotion(h);
  if (owesLog()) WriteOwedLog();
}

// The form for worker threads. It refuses before changing anything, so PrepareStep can still do
// the whole job later; a log line that comes up stays in owedLog_ for the serial pass.
bool Rigidbody::PrepareStepAlone(float h) {
  if (!TunablesApplied(h)) return false;
  PrepareMotion(h);
  return true;
}

// Moves a kinematic body that has no MovePosition or MoveRotation target: by the velocity it was
// given, by the motion of a kinematic parent body, or by both.
void Rigidbody::MoveKinematic(float h) {
  // Parents are prepared first: a carrier that moves has its target already.
  const Rigidbody* carrier = parentBody_ != nullptr && parentBody_->appliedKinematic_ && parentBody_->movedThisStep_
                                 ? parentBody_
                                 : nullptr;
  // Nothing moves it, so the velocity left from an earlier move is cleared; otherwise it would go
  // on pushing what it touches.
  if (!velocityGiven_ && !angularVelocityGiven_ && carrier == nullptr) {
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    return;
  }
  // What was not given is zero, not what the last move left in the body.
  btVector3 v = velocityGiven_ ? body_->getLinearVelocity() : btVector3(0, 0, 0);
  btVector3 w = angularVelocityGiven_ ? body_->getAngularVelocity() : btVector3(0, 0, 0);
  // A velocity that is no number moves nothing: the check after the forces reports it.
  if (!std::isfinite(v.x() + v.y() + v.z() + w.x() + w.y() + w.z())) return;
  const btTransform from = body_->getWorldTransform();
  btTransform to;
  btTransformUtil::integrateTransform(from, v, w, h, to);
  if (carrier != nullptr) {
    // The carrier stays at its pose during the step and ends it at its target.
    const btTransform carrierTo = ToBullet(carrier->kinematicTargetCenter_, carrier->kinematicTargetRotation_);
    // Carries the body's own motion along with the parent's. A parent going from x = 0 to 1 takes
    // a body whose own 5 m/s brings it from 3 to 3.1 on to 4.1; the velocity over 0.02 s becomes
    // 55 m/s.
    to = carrierTo * carrier->body_->getWorldTransform().inverse() * to;
    btTransformUtil::calculateVelocity(from, to, h, v, w);
  }
  kinematicTargetCenter_ = FromBullet(to.getOrigin());
  kinematicTargetRotation_ = FromBullet(to.getRotation());
  body_->setLinearVelocity(v);
  body_->setAngularVelocity(w);
  movedThisStep_ = true;
}

void Rigidbody::ApplyAccumulated(float h) {
  if (!forcesPending_) return;
  if (!appliedKinematic_) {
    const float inverseMass = static_cast<float>(body_->getInvMass());
    // With mass 2 and h 0.02, a force of 100 gives 1 m/s, an acceleration of 10 gives 0.2, an
    // impulse of 4 gives 2, and a velocity change counts in full.
    const Vector3 dv = (linear_.force * inverseMass + linear_.acceleration) * h + linear_.impulse * inverseMass +
                       linear_.velocityChange;
    // The factors are 0 on frozen axes, which keeps forces from moving the body along them.
    body_->setLinearVelocity(body_->getLinearVelocity() + ToBullet(dv) * body_->getLinearFactor());
    body_->updateInertiaTensor();
    const btVector3 dw = body_->getInvInertiaTensorWorld() * ToBullet(angular_.force * h + angular_.impulse) +
                         ToBullet(angular_.acceleration * h + angular_.velocityChange);
    body_->setAngularVelocity(body_->getAngularVelocity() + dw * body_->getAngularFactor());
  }
  // Dropped for a kinematic body too, so forces do not pile up and burst out when it turns
  // dynamic.
  linear_ = {};
  angular_ = {};
  forcesPending_ = false;
}

void Rigidbody::WriteBack() {
  // An unmoved kinematic body has nothing to write. A moved one is set exactly on its target, and
  // its bounds are refreshed because this happens after the step.
  if (appliedKinematic_) {
    if (!movedThisStep_) return;
    const btTransform target = ToBullet(kinematicTargetCenter_, kinematicTargetRotation_);
    body_->setWorldTransform(target);
    body_->setInterpolationWorldTransform(target);
    world_->bulletWorld().updateSingleAabb(body_.get());
  }
  if (!IsFinite(body_->getWorldTransform(), body_->getLinearVelocity(), body_->getAngularVelocity())) {
    RestoreLastFinitePose();
  }
  WritePose();
}

// The form for worker threads: false means nothing was written and WriteBack must do it, because
// it would touch the Bullet world or the log. An unmoved kinematic body counts as done.
bool Rigidbody::WriteBackAlone() {
  if (appliedKinematic_) return !movedThisStep_;
  if (!IsFinite(body_->getWorldTransform(), body_->getLinearVelocity(), body_->getAngularVelocity())) return false;
  WritePose();
  return true;
}

void Rigidbody::WritePose() {
  const btTransform& pose = body_->getWorldTransform();
  const Quaternion r = RotationOf(pose.getBasis());
  const Vector3 p = FromBullet(pose.getOrigin() - pose.getBasis() * ToBullet(centerOfMass_));
  Transform& t = *ownTransform_;
  const ParentFrame frame = FrameOfParent();
  if (frame.plain) {
    // The conjugate of a unit quaternion is its inverse. With an unrotated parent at (1, 0, 0), a
    // body at (1, 2, 0) gets the local position (0, 2, 0).
    const Quaternion toParent{-frame.rotation.x, -frame.rotation.y, -frame.rotation.z, frame.rotation.w};
    t.SetLocalPosition(toParent * (p - frame.position));
    t.SetLocalRotation(toParent * r);
  } else {
    t.SetPosition(p);
    t.SetRotation(r);
  }
  // Taken after both writes, so the body's own changes do not look like someone else's at the next
  // step.
  writtenVersion_ = t.version();
  writtenPosition_ = p;
  writtenRotation_ = r;
}

void Rigidbody::RestoreLastFinitePose() {
  // The line can be written at once: WriteBackAlone turns such a body away, so this runs only from
  // WriteBack.
  NoteNonFinite(OwedLog::TurnedNonFinite);
  if (owesLog()) WriteOwedLog();
  // writtenPosition_ and writtenRotation_ only ever hold finite values: the last write-back
  // or teleport.
  const btTransform pose = ToBullet(writtenPosition_ + writtenRotation_ * centerOfMass_, writtenRotation_);
  body_->setWorldTransform(pose);
  body_->setInterpolationWorldTransform(pose);
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->clearForces();
  // Bullet takes a body with an absurd bounding box out of the simulation.
  body_->forceActivationState(DISABLE_DEACTIVATION);
  world_->bulletWorld().updateSingleAabb(body_.get());
}

// Only records, so worker threads may call it. The first cause is kept and later ones on the same
// body are dropped.
void Rigidbody::NoteNonFinite(OwedLog what) {
  if (nonFiniteLogged_) return;
  nonFiniteLogged_ = true;
  owedLog_ = what;
}

void Rigidbody::WriteOwedLog() {
  const char* what = "";
  switch (owedLog_) {
    case OwedLog::None:
      return;
    case OwedLog::MovedToNonFinite:
      what = "its object was moved to a non-finite pose";
      break;
    case OwedLog::MoveNonFinite:
      what = "MovePosition or MoveRotation was given a non-finite pose";
      break;
    case OwedLog::GivenNonFinite:
      what = "it was given a non-finite velocity or force";
      break;
    case OwedLog::TurnedNonFinite:
      what = "it turned non-finite in the physics step";
      break;
  }
  // Cleared before logging, so a later call finds nothing owed.
  owedLog_ = OwedLog::None;
  Debug::LogError("Rigidbody on '" + gameObject().Path() + "': " + what +
                  "; put back to its last finite state, at rest (logged once per body)");
}

}  // namespace tumble
