// The cheap separation bound that lets the narrow phase skip pairs, held against Bullet's GJK
// distance between the same shapes: never above it, exact where the nearest features are a
// segment's or a face's; and in a world, a pair that moved apart lets go of its points.

#include "platform/physics/ShapeSeparation.h"

#include <memory>
#include <ostream>
#include <random>
#include <string>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "RawWorld.h"

namespace tumble::test {
namespace {

enum class Kind { Capsule, Box, Sphere };

std::unique_ptr<btConvexShape> Make(Kind kind) {
  switch (kind) {
    case Kind::Capsule:
      return std::make_unique<btCapsuleShape>(btScalar(0.05), btScalar(0.3));
    case Kind::Box:
      return std::make_unique<btBoxShape>(btVector3(btScalar(0.15), btScalar(0.08), btScalar(0.1)));
    case Kind::Sphere:
      return std::make_unique<btSphereShape>(btScalar(0.1));
  }
  return nullptr;
}

// Bullet's distance between the surfaces (negative: the depth of overlap), by GJK and EPA as
// its narrow phase finds it.
btScalar GjkDistance(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(&a, &b, &simplex, &epa);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = ta;
  input.m_transformB = tb;
  btPointCollector out;
  gjk.getClosestPoints(input, out, nullptr);
  EXPECT_TRUE(out.m_hasResult);
  return out.m_distance;
}

struct Pair {
  std::unique_ptr<btConvexShape> shapeA, shapeB;
  btCollisionObject a, b;
  Pair(Kind ka, const btTransform& ta, Kind kb, const btTransform& tb) : shapeA(Make(ka)), shapeB(Make(kb)) {
    a.setCollisionShape(shapeA.get());
    b.setCollisionShape(shapeB.get());
    a.setWorldTransform(ta);
    b.setWorldTransform(tb);
  }
  btScalar Bound() const { return ShapeSeparation::LowerBound(a, b); }
  btScalar Gjk() const {
    return GjkDistance(*shapeA, a.getWorldTransform(), *shapeB, b.getWorldTransform());
  }
};

btTransform At(btScalar x, btScalar y, btScalar z, const btQuaternion& q = btQuaternion::getIdentity()) {
  return btTransform(q, btVector3(x, y, z));
}

const btVector3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
constexpr btScalar kQuarterPi = SIMD_HALF_PI / 2;

struct Pose {
  std::string name;
  Kind ka;
  btTransform ta;
  Kind kb;
  btTransform tb;
  bool exact;  // the nearest features are segments' or a face's: the bound is the distance
};

void PrintTo(const Pose& p, std::ostream* os) { *os << p.name; }

// Capsules are 0.05 round and 0.6 long along their y; the box reaches 0.15, 0.08, 0.1.
std::vector<Pose> Poses() {
  const btQuaternion lying(kZ, SIMD_HALF_PI);
  const btQuaternion slant(btVector3(1, 1, 0).normalized(), btScalar(0.7));
  return {
      {"ParallelCapsulesSideBySide", Kind::Capsule, At(0, 0, 0), Kind::Capsule, At(0.13f, 0.1f, 0), true},
      {"ParallelCapsulesEndToEnd", Kind::Capsule, At(0, 0, 0), Kind::Capsule, At(0, 0.75f, 0), true},
      {"CrossingCapsules", Kind::Capsule, At(0, 0, 0), Kind::Capsule, At(0, 0, 0.12f, lying), true},
      {"CrossingCapsulesDeep", Kind::Capsule, At(0, 0, 0), Kind::Capsule, At(0, 0, 0.04f, lying), true},
      {"SlantedCapsules", Kind::Capsule, At(0, 0, 0), Kind::Capsule, At(0.1f, 0.2f, 0.15f, slant), true},
      {"CapsuleOverBoxFace", Kind::Box, At(0, 0, 0), Kind::Capsule, At(0, 0.2f, 0, lying), true},
      {"CapsuleEndOnBoxFace", Kind::Box, At(0, 0, 0), Kind::Capsule, At(0.02f, 0.48f, 0), true},
      {"CapsuleDeepInBox", Kind::Box, At(0, 0, 0), Kind::Capsule, At(0, 0.05f, 0, lying), false},
      {"CapsuleOffBoxEdge", Kind::Box, At(0, 0, 0), Kind::Capsule,
       At(0.25f, 0.2f, 0, btQuaternion(kZ, btScalar(0.8))), false},
      {"CapsuleOffBoxCorner", Kind::Box, At(0, 0, 0), Kind::Capsule, At(0.3f, 0.45f, 0.25f, slant), false},
      {"BoxesFaceToFace", Kind::Box, At(0, 0, 0), Kind::Box, At(0.05f, 0.2f, 0), true},
      {"BoxesEdgeToEdge", Kind::Box, At(0, 0, 0), Kind::Box,
       At(0.32f, 0.22f, 0, btQuaternion(kX, kQuarterPi) * btQuaternion(kZ, kQuarterPi)), false},
      {"BoxesOverlapping", Kind::Box, At(0, 0, 0), Kind::Box, At(0.1f, 0.1f, 0, slant), false},
      {"SphereBesideCapsule", Kind::Capsule, At(0, 0, 0), Kind::Sphere, At(0.2f, 0.1f, 0), true},
      {"SphereOverCapsuleEnd", Kind::Capsule, At(0, 0, 0), Kind::Sphere, At(0, 0.5f, 0.05f), true},
      {"SphereOnBoxFace", Kind::Box, At(0, 0, 0), Kind::Sphere, At(0, 0, 0.25f), true},
      {"SpheresApart", Kind::Sphere, At(0, 0, 0), Kind::Sphere, At(0.1f, 0.3f, 0), true},
  };
}

class ShapeSeparationPoseTest : public ::testing::TestWithParam<Pose> {};

TEST_P(ShapeSeparationPoseTest, BoundIsAtMostGjkDistanceAndExactOnFacesAndSegments) {
  const Pose& p = GetParam();
  for (bool swapped : {false, true}) {
    const Pair pair = swapped ? Pair(p.kb, p.tb, p.ka, p.ta) : Pair(p.ka, p.ta, p.kb, p.tb);
    const btScalar gjk = pair.Gjk();
    const btScalar bound = pair.Bound();
    if (gjk <= 0) {
      EXPECT_LE(bound, ShapeSeparation::kSlack) << "overlapping by " << -gjk;
    } else {
      EXPECT_LE(bound, gjk + btScalar(1e-4));
      if (p.exact) {
        EXPECT_NEAR(bound, gjk, btScalar(1e-3));
      }
      // Pairs a step's threshold apart must be told apart, or the bound saves nothing.
      if (gjk > btScalar(0.03)) {
        EXPECT_GT(bound, btScalar(0.02)) << "gjk " << gjk;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Poses, ShapeSeparationPoseTest, ::testing::ValuesIn(Poses()),
                         [](const ::testing::TestParamInfo<Pose>& info) { return info.param.name; });

// Many poses at random, near each other: the bound must never exceed the distance, or the
// narrow phase would skip a pair that touches.
TEST(ShapeSeparationTest, BoundNeverExceedsGjkDistanceInRandomPoses) {
  std::mt19937 random(19);
  std::uniform_real_distribution<btScalar> offset(-0.45f, 0.45f);
  std::uniform_real_distribution<btScalar> angle(-SIMD_PI, SIMD_PI);
  const auto pose = [&] {
    const btVector3 axis = btVector3(offset(random), offset(random), offset(random) + btScalar(0.01)).normalized();
    return At(offset(random), offset(random), offset(random), btQuaternion(axis, angle(random)));
  };
  const Kind kinds[] = {Kind::Capsule, Kind::Box, Kind::Sphere};
  int apart = 0;
  for (int i = 0; i < 3000; ++i) {
    const Pair pair(kinds[i % 3], pose(), kinds[(i / 3) % 3], pose());
    const btScalar gjk = pair.Gjk();
    const btScalar bound = pair.Bound();
    ASSERT_LE(bound, std::max(gjk, btScalar(0)) + ShapeSeparation::kSlack) << "pose " << i << ", gjk " << gjk;
    if (gjk > 0.05f && bound > 0.02f) ++apart;
  }
  EXPECT_GT(apart, 0);
}

// The skip compares the bound with the threshold a manifold of the two would get.
TEST(ShapeSeparationTest, BreakingThresholdIsBullets) {
  btBoxShape box(btVector3(0.15f, 0.08f, 0.1f));
  btCapsuleShape capsule(0.05f, 0.3f);
  btCapsuleShapeX capsuleX(0.04f, 0.5f);
  btCapsuleShapeZ capsuleZ(0.06f, 0.2f);
  btSphereShape sphere(0.1f);
  btBoxShape scaledBox(btVector3(0.2f, 0.2f, 0.2f));
  scaledBox.setLocalScaling(btVector3(1, 3, 0.5f));
  btCapsuleShape scaledCapsule(0.05f, 0.3f);
  scaledCapsule.setLocalScaling(btVector3(2, 2, 2));
  btSphereShape scaledSphere(0.1f);
  scaledSphere.setLocalScaling(btVector3(1.5f, 1.5f, 1.5f));
  btStaticPlaneShape plane(kY, 0);
  const btCollisionShape* shapes[] = {&box,       &capsule,       &capsuleX,     &capsuleZ, &sphere,
                                      &scaledBox, &scaledCapsule, &scaledSphere, &plane};
  for (const btCollisionShape* shape : shapes) {
    const btScalar bullet = shape->getContactBreakingThreshold(gContactBreakingThreshold);
    EXPECT_NEAR(ShapeSeparation::BreakingThreshold(*shape, gContactBreakingThreshold), bullet, bullet * 1e-6f)
        << shape->getName();
  }
}

TEST(ShapeSeparationTest, OtherShapesHaveNoBound) {
  btStaticPlaneShape plane(kY, 0);
  btCapsuleShape capsule(0.05f, 0.3f);
  btCollisionObject a, b;
  a.setCollisionShape(&plane);
  b.setCollisionShape(&capsule);
  b.setWorldTransform(At(0, 5, 0));
  EXPECT_LT(ShapeSeparation::LowerBound(a, b), -1e30f);
}

// A box touching the corner of a box turned 45 degrees, then moved off it: their bounds still
// overlap but the surfaces are 5 cm apart. The points go, and the pair's manifold with them;
// put back, the pair touches again from the first step.
TEST(ShapeSeparationTest, PairMovedApartLetsGoAndTouchesAgain) {
  RawWorld world(btVector3(0, 0, 0));
  world.AddBody(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)), 0, At(0, 0, 0, btQuaternion(kZ, kQuarterPi)));
  btRigidBody* box = world.AddBody(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)), 1, At(1.2f, 0, 0));
  btDispatcher& dispatcher = *world.world().getDispatcher();
  const auto points = [&] {
    int n = 0;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) n += dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
    return n;
  };
  const auto put = [&](btScalar x) {
    box->setWorldTransform(At(x, 0, 0));
    box->setLinearVelocity(btVector3(0, 0, 0));
    box->setAngularVelocity(btVector3(0, 0, 0));
  };
  world.Step();
  ASSERT_GT(points(), 0);
  put(1.257f);
  world.Step();
  EXPECT_EQ(points(), 0);
  EXPECT_EQ(dispatcher.getNumManifolds(), 0);
  world.Step();  // apart by the bound now, with no algorithm to read
  EXPECT_EQ(dispatcher.getNumManifolds(), 0);
  put(1.2f);
  world.Step();
  EXPECT_GT(points(), 0);
}

}  // namespace
}  // namespace tumble::test
