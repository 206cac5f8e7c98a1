#include "platform/physics/Joint.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Debug.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/DriveConstraint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

namespace {

constexpr float kGizmoLength = 0.15f;

// Columns X = axis, Y = secondaryAxis made orthogonal to it, Z = X × Y. Degenerate axes fall
// back to the nearest usable ones, so a bad value bends the joint but never breaks the solver.
btMatrix3x3 JointBasis(const Vector3& axis, const Vector3& secondary) {
  btVector3 x = ToBullet(axis);
  if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
  x.normalize();
  btVector3 y = ToBullet(secondary);
  y -= x * x.dot(y);
  if (y.length2() < 1e-12f) {
    btVector3 z;
    btPlaneSpace1(x, y, z);
  }
  y.normalize();
  const btVector3 z = x.cross(y);
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

DriveConstraint::AngularLimit Limit(ConfigurableJointMotion m, float lowDegrees, float highDegrees) {
  DriveConstraint::AngularLimit l;
  l.motion = m == ConfigurableJointMotion::Locked    ? DriveConstraint::AngularMotion::Locked
             : m == ConfigurableJointMotion::Limited ? DriveConstraint::AngularMotion::Limited
                                                     : DriveConstraint::AngularMotion::Free;
  l.low = btRadians(lowDegrees);
  l.high = btRadians(highDegrees);
  return l;
}

}  // namespace

Joint::Joint() = default;

Joint::~Joint() {
  if (world_ != nullptr) world_->Remove(*this);
}

void Joint::OnEnable() { scene().System<PhysicsWorld>().Add(*this); }

void Joint::OnDisable() {
  if (world_ != nullptr) world_->Remove(*this);
}

Vector3 Joint::currentForce() const {
  watched_ = true;
  return feedback_ ? FromBullet(feedback_->m_appliedForceBodyB) : Vector3();
}

Vector3 Joint::currentTorque() const {
  watched_ = true;
  return feedback_ ? FromBullet(feedback_->m_appliedTorqueBodyB) : Vector3();
}

void Joint::ReportOnce(const std::string& problem) {
  if (reported_) return;
  reported_ = true;
  Debug::LogError(TypeName() + " on '" + gameObject().Path() + "' " + problem);
}

void Joint::PassLayout(DriveConstraint& constraint, const Layout& layout) {
  DriveConstraint::LinearMotions linear;
  for (int i = 0; i < 3; ++i) {
    linear[i] = layout.linear[i] == ConfigurableJointMotion::Free ? DriveConstraint::LinearMotion::Free
                                                                  : DriveConstraint::LinearMotion::Locked;
  }
  constraint.SetLinearMotions(linear);
  DriveConstraint::AngularLimits limits;
  limits.twist = Limit(layout.angular[0], layout.lowTwistDegrees, layout.highTwistDegrees);
  limits.swingY = Limit(layout.angular[1], -layout.swingYDegrees, layout.swingYDegrees);
  limits.swingZ = Limit(layout.angular[2], -layout.swingZDegrees, layout.swingZDegrees);
  constraint.SetAngularLimits(limits);
}

bool Joint::Build(PhysicsWorld& world) {
  if (broken_) return true;
  Rigidbody* b = GetComponent<Rigidbody>();
  if (b == nullptr || b->world_ == nullptr) {
    ReportOnce("needs an enabled Rigidbody on its own object; it holds nothing until it has one");
    return false;
  }
  Rigidbody* a = connectedBody.TryGet();
  if (a == b) {
    ReportOnce("is connected to its own Rigidbody; it holds nothing");
    return false;
  }
  if (a != nullptr && a->world_ == nullptr) return false;  // waits for the connected body to be enabled
  if (!b->built() || (a != nullptr && !a->built())) return false;

  const Layout layout = Describe();
  const btTransform& poseB = b->body_->getWorldTransform();
  const btVector3 anchor = ToBullet(transform().TransformPoint(layout.anchor));
  // The body frame turns with the object, so the object's axes are the body's.
  const btTransform frameInB(JointBasis(layout.axis, layout.secondaryAxis), poseB.invXform(anchor));
  // Both frames coincide now: the joint holds the pose the bodies have when it is made.
  const btTransform poseA = a != nullptr ? a->body_->getWorldTransform() : btTransform::getIdentity();
  const btTransform frameInA = poseA.inverse() * poseB * frameInB;
  btRigidBody& bodyA = a != nullptr ? *a->body_ : btTypedConstraint::getFixedBody();
  constraint_ = world.constraintStore().Make(bodyA, *b->body_, frameInA, frameInB);
  PassLayout(*constraint_, layout);
  feedback_ = std::make_unique<btJointFeedback>();
  measuring_ = false;  // a new constraint fills no feedback
  SyncFeedback();
  // Without collisions the two also lose their pair, and with it the contacts they have.
  world.bulletWorld().addConstraint(constraint_.get(), !enableCollision);
  builtA_ = a;
  builtB_ = b;
  b->joints_.push_back(this);
  if (a != nullptr) a->joints_.push_back(this);
  reported_ = false;
  ForgetPassed();
  PassValues(*constraint_);
  if (Breakable()) world.breakable_.push_back(this);
  return true;
}

void Joint::Release() {
  if (constraint_ == nullptr) return;
  if (world_ != nullptr) world_->bulletWorld().removeConstraint(constraint_.get());
  for (Rigidbody* body : {builtA_, builtB_}) {
    if (body == nullptr) continue;
    auto& list = body->joints_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  constraint_.reset();
  feedback_.reset();
  builtA_ = builtB_ = nullptr;
}

void Joint::PrepareStep() {
  if (!PrepareStepAlone()) {
    Release();
    world_->QueueBuild(*this);
    return;
  }
  if (Breakable()) world_->breakable_.push_back(this);
}

bool Joint::PrepareStepAlone() {
  // The body built on lives (its removal releases the joint), so a field still set to it is
  // unchanged; only another value needs the handle look-up.
  if (!connectedBody.IsSetTo(builtA_) && connectedBody.TryGet() != builtA_) return false;
  PassValues(*constraint_);
  SyncFeedback();
  return true;
}

// Touches the constraint only on a change: it is another object, a cache miss per joint.
void Joint::SyncFeedback() {
  if (measuring_ == (Breakable() || watched_)) return;
  measuring_ = !measuring_;
  constraint_->setJointFeedback(measuring_ ? feedback_.get() : nullptr);
}

bool Joint::Overloaded() const {
  if (constraint_ == nullptr) return false;
  const float force = FromBullet(feedback_->m_appliedForceBodyB).magnitude();
  const float torque = FromBullet(feedback_->m_appliedTorqueBodyB).magnitude();
  return force >= breakForce || torque >= breakTorque;
}

void Joint::OnDrawGizmos() {
  if (!DebugDraw::enabled) return;
  const Layout layout = Describe();
  const Vector3 anchor = transform().TransformPoint(layout.anchor);
  const btMatrix3x3 basis = JointBasis(layout.axis, layout.secondaryAxis);
  const Color colors[3] = {Color::Red(), Color::Green(), Color::Blue()};
  for (int i = 0; i < 3; ++i) {
    const Vector3 axis = transform().TransformDirection(FromBullet(basis.getColumn(i)));
    DebugDraw::DrawRay(anchor, axis * kGizmoLength, colors[i]);
  }
  if (Rigidbody* a = connectedBody.TryGet()) DebugDraw::DrawLine(anchor, a->worldCenterOfMass(), Color::White());
}

}  // namespace tumble
