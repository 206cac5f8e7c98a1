/*
 * Builds a jointed figure of thirteen parts straight on Bullet bodies, from one table of sizes,
 * masses and joint anchors. The constructor makes all the bodies, joins each to its parent and
 * sets the standing drives; the root's parent is the world, through a joint that leaves its
 * position free. Afterwards the drives can be switched between standing and limp, the whole figure
 * moved, and its tilt, mass and finiteness read. The Bullet world is held by reference and keeps
 * raw pointers to the parts, so it must outlive the figure.
 */
#include "RawHumanoid.h"

#include <algorithm>
#include <cmath>

#include "RawWorld.h"

namespace tumble::test {

namespace {

using Shape = PartSpec::Shape;
constexpr Shape kBox = Shape::Box;
constexpr Shape kCapsule = Shape::Capsule;

constexpr int kWorld = -1;
const btVector3 kUp(0, 1, 0);
const btVector3 kDown(0, -1, 0);
const btVector3 kRight(1, 0, 0);
const btVector3 kForward(0, 0, 1);

// Columns X = axis, Y = secondaryAxis made orthogonal to it, Z = X × Y.
btMatrix3x3 JointBasis(const btVector3& axis, const btVector3& secondary) {
  // The secondary axis must not be parallel to the axis, or nothing is left to normalise for Y. A
  // limb with axis (0, -1, 0) and secondary (1, 0, 0) gets Z = (0, 0, 1).
  const btVector3 x = axis.normalized();
  const btVector3 y = (secondary - x * x.dot(secondary)).normalized();
  const btVector3 z = x.cross(y);
  // The matrix constructor takes rows, so each row gathers one component of all three axes.
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// The size means half extents for a box, but radius and then height without the caps for a
// capsule. A shin of 0.05 and 0.32 is 0.42 long, so centred at 0.31 it spans 0.10 to 0.52.
std::unique_ptr<btCollisionShape> MakeShape(const PartSpec& s) {
  if (s.shape == kBox) return std::make_unique<btBoxShape>(s.size);
  return std::make_unique<btCapsuleShape>(s.size.x(), s.size.y());
}

}  // namespace

// Heights in metres: feet 0–0.08, shins 0.10–0.52, thighs 0.56–0.98, pelvis 1.02–1.18,
// torso 1.20–1.60, head 1.66–1.92; arms hang at x = ±0.26 from 1.60 to 0.89. Small gaps
// between parts keep touching pairs out of the narrow phase. Limb joints twist about the bone
// (joint X along it) and bend about world x (joint Y).
const std::array<PartSpec, kPartCount>& HumanoidSpecs() {
  // The second field is the parent's index in this same table, so moving a row means renumbering
  // its children. The root must stay at index 0, where SetStandingDrives applies the balance
  // spring.
  static const std::array<PartSpec, kPartCount> specs{{
      {"Root", kWorld, kBox, {0.15f, 0.08f, 0.10f}, 6, {0, 1.10f, 0}, {0, 1.10f, 0}, kRight, kUp},
      {"Body", 0, kBox, {0.17f, 0.20f, 0.10f}, 9, {0, 1.40f, 0}, {0, 1.19f, 0}, kUp, kRight},
      {"Head", 1, kCapsule, {0.10f, 0.06f, 0}, 3, {0, 1.79f, 0}, {0, 1.63f, 0}, kUp, kRight},
      {"UpperRightArm", 1, kCapsule, {0.045f, 0.23f, 0}, 1.5f, {0.26f, 1.38f, 0}, {0.26f, 1.555f, 0}, kDown, kRight},
      {"LowerRightArm", 3, kCapsule, {0.04f, 0.22f, 0}, 1, {0.26f, 1.04f, 0}, {0.26f, 1.205f, 0}, kDown, kRight},
      {"UpperLeftArm", 1, kCapsule, {0.045f, 0.23f, 0}, 1.5f, {-0.26f, 1.38f, 0}, {-0.26f, 1.555f, 0}, kDown, kRight},
      {"LowerLeftArm", 5, kCapsule, {0.04f, 0.22f, 0}, 1, {-0.26f, 1.04f, 0}, {-0.26f, 1.205f, 0}, kDown, kRight},
      {"UpperRightLeg", 0, kCapsule, {0.06f, 0.30f, 0}, 3, {0.10f, 0.77f, 0}, {0.10f, 1.00f, 0}, kDown, kRight},
      {"LowerRightLeg", 7, kCapsule, {0.05f, 0.32f, 0}, 2, {0.10f, 0.31f, 0}, {0.10f, 0.54f, 0}, kDown, kRight},
      {"UpperLeftLeg", 0, kCapsule, {0.06f, 0.30f, 0}, 3, {-0.10f, 0.77f, 0}, {-0.10f, 1.00f, 0}, kDown, kRight},
      {"LowerLeftLeg", 9, kCapsule, {0.05f, 0.32f, 0}, 2, {-0.10f, 0.31f, 0}, {-0.10f, 0.54f, 0}, kDown, kRight},
      {"RightFoot", 8, kBox, {0.06f, 0.04f, 0.12f}, 3, {0.10f, 0.04f, 0.04f}, {0.10f, 0.09f, 0}, kForward, kRight},
      {"LeftFoot", 10, kBox, {0.06f, 0.04f, 0.12f}, 3, {-0.10f, 0.04f, 0.04f}, {-0.10f, 0.09f, 0}, kForward, kRight},
  }};
  return specs;
}

RawHumanoid::RawHumanoid(btDiscreteDynamicsWorld& world, btScalar x, btScalar z) : world_(world) {
  const btVector3 offset(x, 0, z);
  const auto& specs = HumanoidSpecs();
  for (int i = 0; i < kPartCount; ++i) {
    const PartSpec& s = specs[i];
    PartBody& p = parts_[i];
    p.shape = MakeShape(s);
    btVector3 inertia;
    p.shape->calculateLocalInertia(s.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(s.mass, nullptr, p.shape.get(), inertia);
    ci.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), s.center + offset);
    ci.m_angularDamping = kAngularDrag;
    ci.m_friction = kPartFriction;
    p.body = std::make_unique<btRigidBody>(ci);
    p.body->setActivationState(DISABLE_DEACTIVATION);
    world_.addRigidBody(p.body.get());
  }
  // A second pass, so that a parent's body exists whatever the order of the table.
  for (int i = 0; i < kPartCount; ++i) {
    const PartSpec& s = specs[i];
    btRigidBody& b = *parts_[i].body;
    btRigidBody& a = s.parent == kWorld ? btTypedConstraint::getFixedBody() : *parts_[s.parent].body;
    // Parts start unrotated, so anchor minus centre is already in the part's own frame; the
    // figure's x, z offset would cancel out.
    const btTransform frameInB(JointBasis(s.axis, s.secondaryAxis), s.anchor - s.center);
    // The frames coincide at creation, as the engine's joint sets its connected anchor.
    const btTransform frameInA = a.getCenterOfMassTransform().inverse() * b.getCenterOfMassTransform() * frameInB;
    // The root may travel and fall, with the drives acting on its rotation alone; the other parts
    // are pinned to their parent at the anchor.
    const auto linear = s.parent == kWorld ? DriveConstraint::kAllFree : DriveConstraint::kAllLocked;
    parts_[i].joint = std::make_unique<DriveConstraint>(a, b, frameInA, frameInB, linear);
    // The flag turns off collisions between the two joined bodies.
    world_.addConstraint(parts_[i].joint.get(), true);
  }
  SetStandingDrives();
}

// Joints go first because they refer to the bodies, and both leave the world before the parts that
// own them are freed.
RawHumanoid::~RawHumanoid() {
  for (PartBody& p : parts_) world_.removeConstraint(p.joint.get());
  for (PartBody& p : parts_) world_.removeRigidBody(p.body.get());
}

// One stiffness serves both the twist about joint X and the bends about Y and Z.
void RawHumanoid::SetDrive(Part p, btScalar spring) {
  DriveConstraint& j = joint(p);
  j.SetAngularXDrive(spring, 0, SIMD_INFINITY);
  j.SetAngularYZDrive(spring, 0, SIMD_INFINITY);
}

void RawHumanoid::SetStandingDrives() {
  for (int i = 0; i < kPartCount; ++i) SetDrive(static_cast<Part>(i), i == 0 ? kBalanceSpring : kPoseSpring);
}

// The root loses its balance spring too, so nothing strong holds the figure upright.
void RawHumanoid::SetLimpDrives() {
  for (int i = 0; i < kPartCount; ++i) SetDrive(static_cast<Part>(i), kLimpSpring);
}

// The move is applied in world space, so a rotation swings the figure about the world origin, not
// about its root. All parts share it, which keeps the joints between them satisfied.
void RawHumanoid::Teleport(const btTransform& move) {
  for (PartBody& p : parts_) {
    const btTransform t = move * p.body->getCenterOfMassTransform();
    p.body->setCenterOfMassTransform(t);
    p.body->setInterpolationWorldTransform(t);
    p.body->setLinearVelocity(btVector3(0, 0, 0));
    p.body->setAngularVelocity(btVector3(0, 0, 0));
    // Setting the transform above copied the old velocities into the interpolation ones, so these
    // need clearing as well.
    p.body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    p.body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    p.body->clearForces();
  }
}

// The y component of the root's up axis is the cosine of its tilt: 1 gives 0 degrees, 0 gives 90.
// Turning about the vertical does not count.
btScalar RawHumanoid::RootTiltDegrees() const {
  const btVector3 up = body(Part::Root).getCenterOfMassTransform().getBasis().getColumn(1);
  return btDegrees(btAcos(btClamped(up.y(), btScalar(-1), btScalar(1))));
}

bool RawHumanoid::AllFinite() const {
  for (const PartBody& p : parts_) {
    const btTransform& t = p.body->getCenterOfMassTransform();
    const btVector3 v = p.body->getLinearVelocity();
    const btVector3 w = p.body->getAngularVelocity();
    const btQuaternion q = t.getRotation();
    for (btScalar c : {t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z(), q.x(), q.y(), q.z(), q.w(),
                       v.x(), v.y(), v.z(), w.x(), w.y(), w.z()}) {
      if (!std::isfinite(c)) return false;
    }
  }
  return true;
}

// Bullet stores the inverse mass, so each part must be dynamic: a static one has inverse 0. The
// table adds up to 39.
btScalar RawHumanoid::TotalMass() const {
  btScalar m = 0;
  for (const PartBody& p : parts_) m += 1 / p.body->getInvMass();
  return m;
}

}  // namespace tumble::test
