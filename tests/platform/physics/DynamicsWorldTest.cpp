// The engine's world switched to Bullet's stock stepping: it must step exactly as Bullet's own
// world does, so the benchmark's stock column measures Bullet as it ships. And a pair found
// apart and let be for a few steps must never miss a contact: the world steps exactly as one
// that tests every pair every step. The bounds the world puts into Bullet's tree broadphase
// itself must leave it as Bullet's own setAabb would.

#include "platform/physics/DynamicsWorld.h"

#include <cstring>
#include <memory>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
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

// A heap of ragdolls beside three set pieces that move the way a pair let be must notice: an arm
// turned about its own centre into a box, a box put against another between two steps, and a
// box that travelled far, is moved to another index by a removal, and then put against a box.
// Each set piece starts a few centimetres from what it will touch, at a slant inside its bounds.
class NearPairs {
 public:
  NearPairs() {
    world_.AddGround();
    removed_ = Box(btVector3(1, 1, 1), 0, btTransform(btQuaternion::getIdentity(), btVector3(20, 1, 20)));
    for (int layer = 0; layer < 2; ++layer) {
      ragdolls_.push_back(std::make_unique<RawHumanoid>(world_.world(), 0, 0));
      btTransform drop(btQuaternion(btVector3(0, 1, 0), btScalar(0.9) * btScalar(layer)) *
                           btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI),
                       btVector3(0, btScalar(0.3) + btScalar(0.6) * btScalar(layer), 0));
      ragdolls_.back()->Teleport(drop * btTransform(btQuaternion::getIdentity(), btVector3(0, btScalar(-0.95), 0)));
      ragdolls_.back()->SetLimpDrives();
    }
    swept_ = SmallBox(btTransform(btQuaternion::getIdentity(), btVector3(3, btScalar(0.1), 0)));
    arm_ = Box(btVector3(1, btScalar(0.05), btScalar(0.05)), 0, Arm(btScalar(1.05)));
    resting_ = SmallBox(btTransform(btQuaternion::getIdentity(), btVector3(-3, btScalar(0.1), 0)));
    put_ = SmallBox(Slanted(*resting_));
    anchor_ = SmallBox(btTransform(btQuaternion::getIdentity(), btVector3(6, btScalar(0.1), -3)));
    wanderer_ = SmallBox(btTransform(btQuaternion::getIdentity(), btVector3(10, btScalar(0.1), -10)));
  }
  ~NearPairs() { ragdolls_.clear(); }

  RawWorld& world() { return world_; }

  void Step(int step) {
    if (step >= 10) arm_->setWorldTransform(Arm(btScalar(1.05) - btScalar(0.035) * btScalar(step - 10)));
    if (step == 20) Put(*put_, Closer(*put_));
    // Five metres a step, then beside the anchor; the removal moves it to the removed box's index.
    if (step < 30) Put(*wanderer_, btTransform(btQuaternion::getIdentity(), btVector3(10 + btScalar(step % 2) * 5, btScalar(0.1), -10)));
    if (step == 30) Put(*wanderer_, Slanted(*anchor_));
    if (step == 40) world_.world().removeRigidBody(removed_);
    if (step == 45) Put(*wanderer_, Closer(*wanderer_));
    world_.Step();
  }

  // How far the three boxes that were touched went.
  btScalar SweptMoved() const { return (swept_->getWorldTransform().getOrigin() - btVector3(3, btScalar(0.1), 0)).length(); }
  btScalar PutGap() const { return Gap(*resting_, *put_); }
  btScalar WandererGap() const { return Gap(*anchor_, *wanderer_); }

 private:
  btRigidBody* Box(const btVector3& half, btScalar mass, const btTransform& at) {
    return world_.AddBody(std::make_unique<btBoxShape>(half), mass, at);
  }
  btRigidBody* SmallBox(const btTransform& at) { return Box(btVector3(btScalar(0.1), btScalar(0.1), btScalar(0.1)), 1, at); }
  // Turned `angle` about the vertical from the x axis, about a centre 0.6 m from the swept box.
  static btTransform Arm(btScalar angle) {
    return btTransform(btQuaternion(btVector3(0, 1, 0), angle), btVector3(btScalar(3.6), btScalar(0.15), 0));
  }
  // Beside b on the diagonal, turned half a right angle: 11 cm apart, corners inside
  // each other's bounds.
  static btTransform Slanted(const btRigidBody& b) {
    return btTransform(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI / 2),
                       b.getWorldTransform().getOrigin() + btVector3(btScalar(0.25), 0, btScalar(0.25)));
  }
  // 13 cm nearer along the diagonal: overlapping by two.
  static btTransform Closer(const btRigidBody& b) {
    btTransform t = b.getWorldTransform();
    t.setOrigin(t.getOrigin() - btVector3(btScalar(0.09), 0, btScalar(0.09)));
    return t;
  }
  static void Put(btRigidBody& b, const btTransform& t) {
    b.setWorldTransform(t);
    b.setInterpolationWorldTransform(t);
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
  }
  static btScalar Gap(const btRigidBody& a, const btRigidBody& b) {
    return (a.getWorldTransform().getOrigin() - b.getWorldTransform().getOrigin()).length();
  }

  RawWorld world_;
  std::vector<std::unique_ptr<RawHumanoid>> ragdolls_;  // go before the world
  btRigidBody* removed_ = nullptr;
  btRigidBody* swept_ = nullptr;
  btRigidBody* arm_ = nullptr;
  btRigidBody* resting_ = nullptr;
  btRigidBody* put_ = nullptr;
  btRigidBody* anchor_ = nullptr;
  btRigidBody* wanderer_ = nullptr;
};

// Zero in a pair's spare field tells the world nothing about the pair: cleared before each step,
// every pair is tested afresh.
void ForgetPairs(DynamicsWorld& world) {
  btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) pairs[i].m_internalTmpValue = 0;
}

TEST(DynamicsWorldTest, PairsLetBeMissNoContact) {
  NearPairs kept;
  NearPairs fresh;
  for (int step = 1; step <= 80; ++step) {
    kept.Step(step);
    ForgetPairs(fresh.world().world());
    fresh.Step(step);
    const btCollisionObjectArray& a = kept.world().world().getCollisionObjectArray();
    const btCollisionObjectArray& b = fresh.world().world().getCollisionObjectArray();
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
      const btRigidBody* ra = btRigidBody::upcast(a[i]);
      const btRigidBody* rb = btRigidBody::upcast(b[i]);
      const btTransform& ta = ra->getWorldTransform();
      const btTransform& tb = rb->getWorldTransform();
      ASSERT_EQ(std::memcmp(&ta, &tb, sizeof ta), 0) << "object " << i << " step " << step;
      ASSERT_EQ(ra->getLinearVelocity(), rb->getLinearVelocity()) << "object " << i << " step " << step;
      ASSERT_EQ(ra->getAngularVelocity(), rb->getAngularVelocity()) << "object " << i << " step " << step;
    }
  }
  // Each set piece did touch: the arm pushed its box, the boxes put together were pushed apart
  // from where they were put.
  const btScalar put = btScalar(0.16) * btSqrt(btScalar(2));
  EXPECT_GT(kept.SweptMoved(), btScalar(0.05));
  EXPECT_GT(kept.PutGap(), put + btScalar(0.01));
  EXPECT_GT(kept.WandererGap(), put + btScalar(0.01));
}

// The stage list of a tree broadphase, as indices into the world's objects.
std::vector<int> StageList(const btDbvtProxy* head) {
  std::vector<int> out;
  for (const btDbvtProxy* p = head; p != nullptr; p = p->links[1]) {
    out.push_back(static_cast<const btCollisionObject*>(p->m_clientObject)->getWorldArrayIndex());
  }
  return out;
}

// The world sets most bounds in its broadphase itself (those its tree leaf still holds): its
// tree, stage lists and counters must stay those of a broadphase that was given every bound
// through Bullet's own setAabb, while the box falls onto the ragdoll and it goes limp.
TEST(DynamicsWorldTest, BroadphaseKeepsBulletsTreeAndStages) {
  Contents<DynamicsWorld> ours;
  btCollisionObjectArray& objects = ours.world().getCollisionObjectArray();
  auto& tree = static_cast<btDbvtBroadphase&>(*ours.world().getBroadphase());
  btDbvtBroadphase bullet;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  std::vector<btDbvtProxy*> mine;
  std::vector<btDbvtProxy*> theirs;
  for (int i = 0; i < objects.size(); ++i) {
    mine.push_back(static_cast<btDbvtProxy*>(objects[i]->getBroadphaseHandle()));
    theirs.push_back(static_cast<btDbvtProxy*>(bullet.createProxy(
        mine.back()->m_aabbMin, mine.back()->m_aabbMax, 0, objects[i], 1, -1, &dispatcher)));
  }
  int leavesMoved = 0;
  int leavesHeld = 0;
  for (int step = 1; step <= 120; ++step) {
    if (step == 40) ours.ragdoll().SetLimpDrives();
    std::vector<btVector3> before;
    for (const btDbvtProxy* p : mine) before.push_back(p->leaf->volume.Mins());
    ours.world().Step(kStep);
    for (size_t i = 0; i < mine.size(); ++i) {
      bullet.setAabb(theirs[i], mine[i]->m_aabbMin, mine[i]->m_aabbMax, &dispatcher);
    }
    bullet.calculateOverlappingPairs(&dispatcher);
    for (size_t i = 0; i < mine.size(); ++i) {
      ASSERT_EQ(mine[i]->stage, theirs[i]->stage) << "object " << i << " step " << step;
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(mine[i]->leaf->volume.Mins()[k], theirs[i]->leaf->volume.Mins()[k]) << "object " << i;
        ASSERT_EQ(mine[i]->leaf->volume.Maxs()[k], theirs[i]->leaf->volume.Maxs()[k]) << "object " << i;
      }
      (mine[i]->leaf->volume.Mins() == before[i] ? leavesHeld : leavesMoved) += 1;
    }
    for (int stage = 0; stage <= btDbvtBroadphase::STAGECOUNT; ++stage) {
      ASSERT_EQ(StageList(tree.m_stageRoots[stage]), StageList(bullet.m_stageRoots[stage])) << "step " << step;
    }
    ASSERT_EQ(tree.m_stageCurrent, bullet.m_stageCurrent);
    ASSERT_EQ(tree.m_updates_call, bullet.m_updates_call) << "step " << step;
    ASSERT_EQ(tree.m_updates_done, bullet.m_updates_done) << "step " << step;
    ASSERT_EQ(tree.m_sets[0].m_leaves, bullet.m_sets[0].m_leaves);
  }
  // Both kinds of bounds came: those the leaf held and those that moved it.
  EXPECT_GT(leavesHeld, 0);
  EXPECT_GT(leavesMoved, 0);
  for (btDbvtProxy* p : theirs) bullet.destroyProxy(p, &dispatcher);
}

}  // namespace
}  // namespace tumble::test
