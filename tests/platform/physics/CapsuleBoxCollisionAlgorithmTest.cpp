// The capsule-box contacts held against Bullet's own convex-convex algorithm (GJK and EPA) on
// the same shapes and poses: the same normal and depth at the deepest point, each point on both
// surfaces, the manifold's bodies in the order the pair came in; and in a world, a capsule lying
// on a box floor rests on both ends.

#include "platform/physics/CapsuleBoxCollisionAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "RawWorld.h"
#include "platform/physics/CollisionDispatcher.h"

namespace tumble::test {
namespace {

constexpr btScalar kRadius = btScalar(0.05);
constexpr btScalar kHalfHeight = btScalar(0.16);
// Bullet's narrow phase takes a box as an inner box rounded by its margin, which Bullet makes
// smaller for a thin box.
btScalar MarginOf(const btVector3& half) { return btBoxShape(half).getMargin(); }

struct Points {
  bool exact = false;  // found by this algorithm
  const btCollisionObject* body0 = nullptr;
  std::vector<btManifoldPoint> points;
};

// One narrow phase of a fresh pair through `dispatcher`, as the world's near callback runs it.
Points Collide(btCollisionDispatcher& dispatcher, const btCollisionObject& a, const btCollisionObject& b) {
  btCollisionObjectWrapper wa(nullptr, a.getCollisionShape(), &a, a.getWorldTransform(), -1, -1);
  btCollisionObjectWrapper wb(nullptr, b.getCollisionShape(), &b, b.getWorldTransform(), -1, -1);
  btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  btManifoldResult result(&wa, &wb);
  const btDispatcherInfo info;
  algorithm->processCollision(&wa, &wb, info, &result);
  btManifoldArray manifolds;
  algorithm->getAllContactManifolds(manifolds);
  Points out;
  out.exact = dynamic_cast<CapsuleBoxCollisionAlgorithm*>(algorithm) != nullptr;
  for (int i = 0; i < manifolds.size(); ++i) {
    out.body0 = manifolds[i]->getBody0();
    for (int j = 0; j < manifolds[i]->getNumContacts(); ++j) out.points.push_back(manifolds[i]->getContactPoint(j));
  }
  algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(algorithm);
  return out;
}

btScalar DistanceToSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
  const btVector3 d = b - a;
  const btScalar t = std::clamp((p - a).dot(d) / d.length2(), btScalar(0), btScalar(1));
  return (p - (a + d * t)).length();
}

// All in the box's frame: the capsule's lower end (the end of its segment) and its direction.
struct Pose {
  std::string name;
  btVector3 half;  // the box's, with its margin
  btVector3 end;
  btVector3 direction;
  int points;  // how many this algorithm finds
};

std::ostream& operator<<(std::ostream& os, const Pose& p) { return os << p.name; }

// The height of a capsule's segment `apart` above the top face of a box of `half`.
btScalar Above(const btVector3& half, btScalar apart) { return half.y() + kRadius + apart; }

const btVector3 kFloor(btScalar(0.5), btScalar(0.25), btScalar(0.4));
const btVector3 kFoot(btScalar(0.06), btScalar(0.04), btScalar(0.12));  // its inner box is flat

btVector3 Unit(btScalar x, btScalar y, btScalar z) { return btVector3(x, y, z).normalized(); }

// The turn that takes a capsule's own axis (y) to the unit `direction`.
btQuaternion UpTo(const btVector3& direction) {
  const btVector3 axis = btVector3(0, 1, 0).cross(direction);
  if (axis.length2() < SIMD_EPSILON) return btQuaternion::getIdentity();
  return btQuaternion(axis.normalized(), std::acos(std::clamp(direction.y(), btScalar(-1), btScalar(1))));
}

std::vector<Pose> Poses() {
  const btScalar sink = btScalar(-0.004);
  const btScalar margin = MarginOf(kFloor);
  const btVector3 corner = kFloor - btVector3(margin, margin, margin);
  const btVector3 diagonal = Unit(1, 1, 1);
  const btScalar slant = btScalar(0.35);  // 20 degrees
  return {
      {"LyingOnFace", kFloor, btVector3(-0.2f, Above(kFloor, sink), 0.1f), Unit(1, 0, 0), 2},
      {"LyingOnFaceAtASkew", kFloor, btVector3(-0.1f, Above(kFloor, sink), -0.2f), Unit(1, 0, 1), 2},
      {"JustApartOnFace", kFloor, btVector3(-0.2f, Above(kFloor, 0.002f), 0), Unit(1, 0, 0), 2},
      {"TooFarApart", kFloor, btVector3(-0.2f, Above(kFloor, 0.02f), 0), Unit(1, 0, 0), 0},
      {"LyingHalfOverTheFace", kFloor, btVector3(0.35f, Above(kFloor, sink), 0), Unit(1, 0, 0), 2},
      {"Slanted", kFloor, btVector3(0, Above(kFloor, sink), 0), Unit(std::cos(slant), std::sin(slant), 0), 1},
      {"StandingOnEnd", kFloor, btVector3(0.1f, Above(kFloor, sink), 0.1f), Unit(0, 1, 0), 1},
      {"AlongAnEdge", kFloor, btVector3(0.52f, 0.27f, -0.16f), Unit(0, 0, 1), 1},
      {"AcrossAnEdge", kFloor, btVector3(0.44f, 0.31f, 0), Unit(1, -0.3f, 0.2f), 1},
      {"OnACorner", kFloor, corner + diagonal * (kRadius + margin + sink), diagonal, 1},
      {"DeepLyingInside", kFloor, btVector3(-0.2f, 0.18f, 0), Unit(1, 0, 0), 2},
      {"DeepSlanted", kFloor, btVector3(-0.2f, 0.12f, 0.1f), Unit(1, 0.3f, 0), 2},
      {"DeepStanding", kFloor, btVector3(0.1f, 0.05f, 0), Unit(0, 1, 0), 1},
      {"DeepThroughASide", kFloor, btVector3(0.3f, 0, 0.05f), Unit(1, 0.1f, 0), 1},
      {"AcrossAFlatFoot", kFoot, btVector3(-0.16f, Above(kFoot, sink), 0), Unit(1, 0, 0), 2},
      {"AlongAFlatFoot", kFoot, btVector3(0, Above(kFoot, sink), -0.16f), Unit(0, 0, 1), 2},
  };
}

// The engine's dispatcher as it comes (this algorithm), and one given Bullet's back.
struct Dispatchers {
  Dispatchers() : bullet(&configuration), ours(&configuration) { bullet.UseBulletCapsuleBox(); }

  btDefaultCollisionConfiguration configuration;
  CollisionDispatcher bullet;
  CollisionDispatcher ours;
};

class CapsuleBoxContactTest : public testing::TestWithParam<std::tuple<Pose, bool>> {
 protected:
  Dispatchers d_;
};

TEST_P(CapsuleBoxContactTest, MatchesBulletsConvexAlgorithm) {
  const auto& [pose, boxFirst] = GetParam();
  btCapsuleShape capsuleShape(kRadius, 2 * kHalfHeight);
  btBoxShape boxShape(pose.half);
  // The box is turned and moved, so that nothing holds only in its own frame.
  const btTransform boxPose(btQuaternion(Unit(1, 2, 3), btScalar(0.4)), btVector3(1, 2, -3));
  const btVector3 centre = pose.end + pose.direction * kHalfHeight;
  btCollisionObject capsule;
  btCollisionObject box;
  capsule.setCollisionShape(&capsuleShape);
  box.setCollisionShape(&boxShape);
  capsule.setWorldTransform(boxPose * btTransform(UpTo(pose.direction), centre));
  box.setWorldTransform(boxPose);
  const btCollisionObject& first = boxFirst ? box : capsule;
  const btCollisionObject& second = boxFirst ? capsule : box;

  const Points theirs = Collide(d_.bullet, first, second);
  const Points mine = Collide(d_.ours, first, second);
  ASSERT_TRUE(mine.exact);
  ASSERT_FALSE(theirs.exact);
  ASSERT_EQ(static_cast<int>(mine.points.size()), pose.points);
  ASSERT_EQ(theirs.points.size(), pose.points > 0 ? 1u : 0u);
  if (pose.points == 0) return;
  EXPECT_EQ(mine.body0, &first);

  const btManifoldPoint& reference = theirs.points[0];
  const auto deepest = std::min_element(mine.points.begin(), mine.points.end(), [](const auto& a, const auto& b) {
    return a.getDistance() < b.getDistance();
  });
  EXPECT_NEAR(deepest->getDistance(), reference.getDistance(), 1e-3);
  const btTransform& t = capsule.getWorldTransform();
  const btVector3 axis = t.getBasis().getColumn(1) * kHalfHeight;
  for (const btManifoldPoint& p : mine.points) {
    EXPECT_GT(p.m_normalWorldOnB.dot(reference.m_normalWorldOnB), std::cos(btScalar(0.02)));
    const btVector3& onCapsule = boxFirst ? p.m_positionWorldOnB : p.m_positionWorldOnA;
    const btVector3& onBox = boxFirst ? p.m_positionWorldOnA : p.m_positionWorldOnB;
    EXPECT_NEAR(DistanceToSegment(onCapsule, t.getOrigin() - axis, t.getOrigin() + axis), kRadius, 1e-4);
    const btVector3 local = boxPose.invXform(onBox);
    const btVector3 inner = boxShape.getHalfExtentsWithoutMargin();
    const btVector3 clamped(std::clamp(local.x(), -inner.x(), inner.x()), std::clamp(local.y(), -inner.y(), inner.y()),
                            std::clamp(local.z(), -inner.z(), inner.z()));
    EXPECT_NEAR((local - clamped).length(), boxShape.getMargin(), 1e-4);
    EXPECT_NEAR((p.m_positionWorldOnA - p.m_positionWorldOnB).dot(p.m_normalWorldOnB), p.getDistance(), 1e-5);
  }
}

INSTANTIATE_TEST_SUITE_P(Poses, CapsuleBoxContactTest, testing::Combine(testing::ValuesIn(Poses()), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Pose, bool>>& info) {
                           return std::get<0>(info.param).name + (std::get<1>(info.param) ? "BoxFirst" : "CapsuleFirst");
                         });

// A capsule lying at a slight slant on a wide floor box, a pose of a heap: Bullet's GJK stops
// short on the long flat face and gives 1.5 mm less overlap here; the points are the ends' own.
TEST(CapsuleBoxContactTest, NearlyLevelOnAWideFloorEachEndAtItsOwnDepth) {
  Dispatchers d;
  const btScalar radius = btScalar(0.06);
  btCapsuleShape capsuleShape(radius, btScalar(0.3));
  btBoxShape floorShape(btVector3(30, 1, 30));
  const btVector3 low(btScalar(4.47688), btScalar(1.05702), btScalar(-0.210597));
  const btVector3 high(btScalar(4.50596), btScalar(1.06015), btScalar(-0.509168));
  btCollisionObject capsule;
  btCollisionObject floor;
  capsule.setCollisionShape(&capsuleShape);
  floor.setCollisionShape(&floorShape);
  capsule.setWorldTransform(btTransform(UpTo((high - low).normalized()), (low + high) / 2));
  floor.setWorldTransform(btTransform::getIdentity());
  const Points mine = Collide(d.ours, capsule, floor);
  ASSERT_EQ(mine.points.size(), 2u);
  const btScalar top = 1;  // the floor's top face
  for (const btManifoldPoint& p : mine.points) {
    EXPECT_NEAR(p.m_normalWorldOnB.y(), 1, 1e-6);
    const btVector3& end = std::fabs(p.m_positionWorldOnA.z() - low.z()) < 1e-3 ? low : high;
    EXPECT_NEAR(p.m_positionWorldOnA.z(), end.z(), 2e-3);
    // The side of the capsule lies lowest a hair off the end's sphere: its slant is 0.6 degrees.
    EXPECT_NEAR(p.getDistance(), end.y() - radius - top, 1e-5);
    EXPECT_NEAR(p.m_positionWorldOnB.y(), top, 1e-5);
  }
}

// Bullet's GJK finds one point a step, and the manifold gathers more only as the capsule
// rocks; here (the engine's dispatcher, as it comes) it holds both ends from the first step
// it touches.
TEST(CapsuleBoxContactTest, CapsuleLyingOnAFloorRestsLevelOnBothEnds) {
  RawWorld world;
  world.AddGround();
  btTransform drop(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI), btVector3(0, kRadius + btScalar(0.05), 0));
  btRigidBody* capsule = world.AddBody(std::make_unique<btCapsuleShape>(kRadius, 2 * kHalfHeight), 2, drop);
  world.Step(100);
  const btVector3 axis = capsule->getWorldTransform().getBasis().getColumn(1);
  EXPECT_LT(std::fabs(axis.y()), 1e-3);
  EXPECT_LT(capsule->getLinearVelocity().length(), 1e-2);
  EXPECT_LT(capsule->getAngularVelocity().length(), 1e-1);
  btDispatcher& dispatcher = *world.world().getDispatcher();
  ASSERT_EQ(dispatcher.getNumManifolds(), 1);
  const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(0);
  ASSERT_EQ(m.getNumContacts(), 2);
  const btScalar spread =
      (m.getContactPoint(0).m_positionWorldOnB - m.getContactPoint(1).m_positionWorldOnB).length();
  EXPECT_NEAR(spread, 2 * kHalfHeight, 1e-3);
}

}  // namespace
}  // namespace tumble::test
