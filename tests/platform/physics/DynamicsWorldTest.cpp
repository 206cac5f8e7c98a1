// The engine's world switched to Bullet's stock stepping: it must step exactly as Bullet's own
// world does, so the benchmark's stock column measures Bullet as it ships.

#include "platform/physics/DynamicsWorld.h"

#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "RawHumanoid.h"
#include "RawWorld.h"

namespace tumble::test {
namespace {

// A ground, a ragdoll and a box falling onto it, made the same way in either kind of world.
template <class World>
class Contents {
 public:
  Contents() : dispatcher_(&configuration_), world_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
    world_.setGravity(btVector3(0, btScalar(-9.81), 0));
    world_.getSolverInfo().m_numIterations = kSolverIterations;
    world_.getSolverInfo().m_erp = kJointErp;
    AddBox(btVector3(20, 1, 20), 0, btVector3(0, -1, 0));
    AddBox(btVector3(0.2f, 0.2f, 0.2f), 3, btVector3(0, btScalar(2.2), 0));
    ragdoll_ = std::make_unique<RawHumanoid>(world_, 0, 0);
  }
  ~Contents() {
    ragdoll_.reset();
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }

  World& world() { return world_; }
  RawHumanoid& ragdoll() { return *ragdoll_; }
  std::vector<const btRigidBody*> Moving() const {
    std::vector<const btRigidBody*> out{bodies_[1].get()};
    for (int p = 0; p < kPartCount; ++p) out.push_back(&ragdoll_->body(static_cast<Part>(p)));
    return out;
  }

 private:
  void AddBox(const btVector3& halfExtents, btScalar mass, const btVector3& position) {
    shapes_.push_back(std::make_unique<btBoxShape>(halfExtents));
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shapes_.back()->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes_.back().get(), inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), position);
    info.m_angularDamping = kAngularDrag;
    bodies_.push_back(std::make_unique<btRigidBody>(info));
    bodies_.back()->setActivationState(DISABLE_DEACTIVATION);
    world_.addRigidBody(bodies_.back().get());
  }

  btDefaultCollisionConfiguration configuration_;
  CollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  World world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::unique_ptr<RawHumanoid> ragdoll_;
};

TEST(DynamicsWorldTest, BulletStockSteppingStepsExactlyAsBulletsOwnWorld) {
  Contents<btDiscreteDynamicsWorld> bullet;
  Contents<DynamicsWorld> ours;
  ours.world().SetStepping(PhysicsStepping::BulletStock);
  for (int step = 1; step <= 120; ++step) {
    if (step == 30) {  // limp under the box, then standing again
      bullet.ragdoll().SetLimpDrives();
      ours.ragdoll().SetLimpDrives();
    }
    if (step == 80) {
      bullet.ragdoll().SetStandingDrives();
      ours.ragdoll().SetStandingDrives();
    }
    bullet.world().stepSimulation(kStep, 0, kStep);
    ours.world().stepSimulation(kStep, 0, kStep);
    const auto a = bullet.Moving();
    const auto b = ours.Moving();
    for (size_t i = 0; i < a.size(); ++i) {
      const btTransform& ta = a[i]->getWorldTransform();
      const btTransform& tb = b[i]->getWorldTransform();
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(ta.getOrigin()[k], tb.getOrigin()[k]) << "body " << i << " step " << step;
        ASSERT_EQ(a[i]->getLinearVelocity()[k], b[i]->getLinearVelocity()[k]) << "body " << i << " step " << step;
        ASSERT_EQ(a[i]->getAngularVelocity()[k], b[i]->getAngularVelocity()[k]) << "body " << i << " step " << step;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(ta.getBasis()[k][c], tb.getBasis()[k][c]) << "body " << i;
      }
    }
  }
  // The box landed on the ragdoll or beside it: there were contacts to solve.
  const btScalar boxY = ours.Moving()[0]->getWorldTransform().getOrigin().y();
  EXPECT_LT(boxY, btScalar(2));
  EXPECT_TRUE(ours.ragdoll().AllFinite());
}

}  // namespace
}  // namespace tumble::test
