#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "RawDynamicsWorld.h"
#include "platform/physics/DriveConstraint.h"
#include "platform/physics/ImpulseSolver.h"

namespace tumble::test {

// The engine's fixed step and defaults, emulated on a raw Bullet world.
inline constexpr btScalar kStep = btScalar(0.02);
inline constexpr btScalar kAngularDrag = btScalar(0.05);
inline constexpr btScalar kMaxAngularSpeed = btScalar(7);
inline constexpr int kSolverIterations = 10;
inline constexpr btScalar kJointErp = btScalar(0.5);

// Bullet multiplies the two frictions; ground 1 × part 0.6 gives the 0.6 a part meets.
inline constexpr btScalar kGroundFriction = btScalar(1);
inline constexpr btScalar kPartFriction = btScalar(0.6);

// A single-threaded Bullet world with the engine's settings. It owns the bodies and
// constraints added through it (others, such as a RawHumanoid's, are owned elsewhere and must
// be removed before the world goes).
class RawWorld {
 public:
  // The engine's solver unless another is given (Bullet's own, to compare).
  explicit RawWorld(const btVector3& gravity = btVector3(0, btScalar(-9.81), 0),
                    std::unique_ptr<btConstraintSolver> solver = std::make_unique<ImpulseSolver>())
      : dispatcher_(&collisionConfig_),
        solver_(std::move(solver)),
        world_(&dispatcher_, &broadphase_, solver_.get(), &collisionConfig_) {
    world_.setGravity(gravity);
    world_.SetMaxAngularSpeed(kMaxAngularSpeed);
    btContactSolverInfo& info = world_.getSolverInfo();
    info.m_numIterations = kSolverIterations;
    info.m_erp = kJointErp;
  }

  RawWorld(const RawWorld&) = delete;
  RawWorld& operator=(const RawWorld&) = delete;

  ~RawWorld() {
    for (auto& c : constraints_) world_.removeConstraint(c.get());
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }

  RawDynamicsWorld& world() { return world_; }
  btScalar time() const { return time_; }
  void SetMaxAngularSpeed(btScalar s) { world_.SetMaxAngularSpeed(s); }  // <= 0: no cap

  // A dynamic body (mass > 0) or a static one (mass 0), never sleeping, with the engine's
  // default angular drag.
  btRigidBody* AddBody(std::unique_ptr<btCollisionShape> shape, btScalar mass, const btTransform& transform) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape.get(), inertia);
    ci.m_startWorldTransform = transform;
    ci.m_angularDamping = kAngularDrag;
    ci.m_friction = mass > 0 ? kPartFriction : kGroundFriction;
    auto body = std::make_unique<btRigidBody>(ci);
    body->setActivationState(DISABLE_DEACTIVATION);
    world_.addRigidBody(body.get());
    shapes_.push_back(std::move(shape));
    bodies_.push_back(std::move(body));
    return bodies_.back().get();
  }

  // A static box whose top face is at y = topY (a box ground, not a plane).
  btRigidBody* AddGround(btScalar halfSize = 50, btScalar topY = 0) {
    btTransform t = btTransform::getIdentity();
    t.setOrigin(btVector3(0, topY - 1, 0));
    return AddBody(std::make_unique<btBoxShape>(btVector3(halfSize, 1, halfSize)), 0, t);
  }

  DriveConstraint* AddConstraint(std::unique_ptr<DriveConstraint> c, bool disableCollision = true) {
    world_.addConstraint(c.get(), disableCollision);
    constraints_.push_back(std::move(c));
    return constraints_.back().get();
  }

  // Exactly one Bullet step per engine step.
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      world_.Step(kStep);
      time_ += kStep;
    }
  }

 private:
  btDefaultCollisionConfiguration collisionConfig_;
  CollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  std::unique_ptr<btConstraintSolver> solver_;
  RawDynamicsWorld world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<std::unique_ptr<DriveConstraint>> constraints_;
  btScalar time_ = 0;
};

}  // namespace tumble::test
