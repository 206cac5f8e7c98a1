// The engine's solver against Bullet's own: several islands solved side by side must give each
// body exactly what Bullet gives it solving the islands one by one.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RawHumanoid.h"
#include "RawWorld.h"

namespace tumble::test {
namespace {

struct Scene {
  std::unique_ptr<RawWorld> world;
  std::vector<std::unique_ptr<RawHumanoid>> ragdolls;
  std::vector<btRigidBody*> bodies;  // every moving body, in creation order
};

// Six ragdolls doing different things, so the islands differ in contacts and rows: standing,
// going limp, lying on the back and getting up, and one with a box dropped onto it (one island
// of 14 bodies). Plus a lone box: an island with no constraint. With fewer ragdolls, the first
// of them.
Scene Build(std::unique_ptr<btConstraintSolver> solver, int ragdolls = 6) {
  Scene s;
  s.world = std::make_unique<RawWorld>(btVector3(0, btScalar(-9.81), 0), std::move(solver));
  s.world->AddGround(20);
  for (int i = 0; i < ragdolls; ++i) {
    s.ragdolls.push_back(std::make_unique<RawHumanoid>(s.world->world(), btScalar(i) * 2 - 5, 0));
  }
  if (ragdolls > 1) s.ragdolls[1]->SetLimpDrives();
  btTransform onBack = btTransform::getIdentity();
  onBack.setRotation(btQuaternion(btVector3(1, 0, 0), -SIMD_HALF_PI));
  onBack.setOrigin(btVector3(0, btScalar(0.25), btScalar(-0.6)));
  if (ragdolls > 2) s.ragdolls[2]->Teleport(onBack);
  btTransform tilted = btTransform::getIdentity();
  tilted.setRotation(btQuaternion(btVector3(0, 0, 1), btScalar(0.4)));
  if (ragdolls > 3) s.ragdolls[3]->Teleport(tilted);

  btTransform above = btTransform::getIdentity();
  above.setOrigin(btVector3(btScalar(4 * 2 - 5), btScalar(2.2), 0));
  s.bodies.push_back(s.world->AddBody(std::make_unique<btBoxShape>(btVector3(0.2f, 0.2f, 0.2f)), 3, above));
  btTransform apart = btTransform::getIdentity();
  apart.setOrigin(btVector3(8, btScalar(0.5), 8));
  s.bodies.push_back(s.world->AddBody(std::make_unique<btBoxShape>(btVector3(0.3f, 0.3f, 0.3f)), 2, apart));
  for (auto& r : s.ragdolls) {
    for (int p = 0; p < kPartCount; ++p) s.bodies.push_back(&r->body(static_cast<Part>(p)));
  }
  return s;
}

// Boxes in islands of their own, so that each block of contact rows holds points of several
// lanes: they fall and slide onto the ground and onto a kinematic platform sliding under them,
// bouncing, and in each group of four one box of each kind of contact: plain, with its own
// stiffness and damping, with friction anchors, with anisotropic friction.
Scene BuildBoxes(std::unique_ptr<btConstraintSolver> solver, btRigidBody*& platform) {
  Scene s;
  s.world = std::make_unique<RawWorld>(btVector3(0, btScalar(-9.81), 0), std::move(solver));
  s.world->AddGround(20)->setRestitution(1);
  btTransform at = btTransform::getIdentity();
  at.setOrigin(btVector3(0, btScalar(0.5), 6));
  platform = s.world->AddBody(std::make_unique<btBoxShape>(btVector3(5, btScalar(0.5), 2)), 0, at);
  platform->setCollisionFlags(platform->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  for (int i = 0; i < 8; ++i) {
    btTransform t = btTransform::getIdentity();
    t.setRotation(btQuaternion(btVector3(1, 0, 1).normalized(), btScalar(0.3) * btScalar(i)));
    t.setOrigin(btVector3(btScalar(i % 4) * 2 - 3, btScalar(1.5) + btScalar(i) * btScalar(0.1), i < 4 ? -4 : 6));
    btRigidBody* box = s.world->AddBody(std::make_unique<btBoxShape>(btVector3(0.3f, 0.2f, 0.25f)), 2, t);
    box->setLinearVelocity(btVector3(btScalar(1.5), 0, btScalar(i % 3) - 1));
    box->setRestitution(btScalar(0.3));
    switch (i % 4) {
      case 1: box->setContactStiffnessAndDamping(3000, 40); break;
      case 2: box->setCollisionFlags(box->getCollisionFlags() | btCollisionObject::CF_HAS_FRICTION_ANCHOR); break;
      case 3: box->setAnisotropicFriction(btVector3(1, 0, btScalar(0.2))); break;
      default: break;
    }
    s.bodies.push_back(box);
  }
  return s;
}

void ExpectSameState(const Scene& a, const Scene& b, int step) {
  ASSERT_EQ(a.bodies.size(), b.bodies.size());
  for (size_t i = 0; i < a.bodies.size(); ++i) {
    const btTransform& ta = a.bodies[i]->getWorldTransform();
    const btTransform& tb = b.bodies[i]->getWorldTransform();
    const btVector3 va = a.bodies[i]->getLinearVelocity();
    const btVector3 vb = b.bodies[i]->getLinearVelocity();
    const btVector3 wa = a.bodies[i]->getAngularVelocity();
    const btVector3 wb = b.bodies[i]->getAngularVelocity();
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(ta.getOrigin()[k], tb.getOrigin()[k]) << "body " << i << " step " << step;
      ASSERT_EQ(va[k], vb[k]) << "body " << i << " step " << step;
      ASSERT_EQ(wa[k], wb[k]) << "body " << i << " step " << step;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(ta.getBasis()[k][c], tb.getBasis()[k][c]) << "body " << i;
    }
  }
}

// A ragdoll whose island is alone in its group: its rows are converted four at once and solved
// one by one.
TEST(ImpulseSolverTest, IslandSolvedAloneMatchesBulletsSolverExactly) {
  Scene bullet = Build(std::make_unique<btSequentialImpulseConstraintSolver>(), 1);
  Scene ours = Build(std::make_unique<ImpulseSolver>(), 1);
  for (int step = 1; step <= 100; ++step) {
    bullet.world->Step();
    ours.world->Step();
    ExpectSameState(bullet, ours, step);
  }
  EXPECT_TRUE(ours.ragdolls[0]->AllFinite());
}

TEST(ImpulseSolverTest, IslandsSolvedSideBySideMatchBulletsSolverExactly) {
  Scene bullet = Build(std::make_unique<btSequentialImpulseConstraintSolver>());
  Scene ours = Build(std::make_unique<ImpulseSolver>());
  for (int step = 1; step <= 150; ++step) {
    if (step == 40) {  // the limp one stands up again while the others carry on
      bullet.ragdolls[1]->SetStandingDrives();
      ours.ragdolls[1]->SetStandingDrives();
    }
    bullet.world->Step();
    ours.world->Step();
    ExpectSameState(bullet, ours, step);
  }
  // The comparison meant something: the dropped box fell and came to rest on something.
  const btScalar boxY = ours.bodies[0]->getWorldTransform().getOrigin().y();
  EXPECT_LT(boxY, btScalar(2));
  EXPECT_GT(boxY, btScalar(0.1));
  for (const auto& r : ours.ragdolls) EXPECT_TRUE(r->AllFinite());
}

// Contact rows set up four lanes at once, with the lanes whose points need their own set-up
// among them.
TEST(ImpulseSolverTest, ContactKindsSideBySideMatchBulletsSolverExactly) {
  btRigidBody* bulletPlatform = nullptr;
  btRigidBody* ourPlatform = nullptr;
  Scene bullet = BuildBoxes(std::make_unique<btSequentialImpulseConstraintSolver>(), bulletPlatform);
  Scene ours = BuildBoxes(std::make_unique<ImpulseSolver>(), ourPlatform);
  for (int step = 1; step <= 120; ++step) {
    for (btRigidBody* p : {bulletPlatform, ourPlatform}) {
      btTransform t = p->getWorldTransform();
      t.setOrigin(t.getOrigin() + btVector3(btScalar(0.01), 0, 0));
      p->setWorldTransform(t);
      p->setLinearVelocity(btVector3(btScalar(0.5), 0, 0));
    }
    bullet.world->Step();
    ours.world->Step();
    ExpectSameState(bullet, ours, step);
  }
  // Every box came to lie on the ground or the platform.
  for (btRigidBody* box : ours.bodies) {
    const btScalar y = box->getWorldTransform().getOrigin().y();
    EXPECT_GT(y, btScalar(0.1));
    EXPECT_LT(y, btScalar(1.4));
  }
}

}  // namespace
}  // namespace tumble::test
