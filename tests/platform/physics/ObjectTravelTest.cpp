// How far an object may have moved: never less than the farthest any point of its shape moved,
// whether it slid, turned about its origin or was put elsewhere, and the object or shape at an
// index changing is told.

#include "platform/physics/ObjectTravel.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

namespace tumble::test {
namespace {

struct Move {
  std::string name;
  btTransform to;  // from the identity
};

std::ostream& operator<<(std::ostream& out, const Move& m) { return out << m.name; }

std::vector<Move> Moves() {
  return {
      {"Slide", btTransform(btQuaternion::getIdentity(), btVector3(btScalar(0.3), btScalar(-0.1), btScalar(0.02)))},
      {"TurnAboutX", btTransform(btQuaternion(btVector3(1, 0, 0), btScalar(0.05)))},
      {"TurnAboutSlant", btTransform(btQuaternion(btVector3(1, 2, 3).normalized(), btScalar(0.4)))},
      {"HalfTurn", btTransform(btQuaternion(btVector3(0, 1, 0), SIMD_PI))},
      {"TurnAndSlide", btTransform(btQuaternion(btVector3(0, 0, 1), btScalar(0.2)), btVector3(0, btScalar(0.01), 0))},
  };
}

// Points on the shapes' surfaces farthest from their origin, or at their ends.
std::vector<btVector3> Corners(const btVector3& half) {
  std::vector<btVector3> out;
  for (int i = 0; i < 8; ++i) {
    out.emplace_back(i & 1 ? half.x() : -half.x(), i & 2 ? half.y() : -half.y(), i & 4 ? half.z() : -half.z());
  }
  return out;
}

class ObjectTravelMoveTest : public ::testing::TestWithParam<Move> {};

TEST_P(ObjectTravelMoveTest, TravelIsAtLeastFarthestPointMoved) {
  btBoxShape box(btVector3(btScalar(0.5), btScalar(0.05), btScalar(0.1)));
  btCapsuleShape capsule(btScalar(0.05), btScalar(0.4));  // ends at y = +-0.25
  const std::vector<btVector3> boxPoints = Corners(box.getHalfExtentsWithMargin());
  const std::vector<btVector3> capsulePoints = {btVector3(0, btScalar(0.25), 0), btVector3(0, btScalar(-0.25), 0),
                                                btVector3(btScalar(0.05), btScalar(0.2), 0),
                                                btVector3(0, btScalar(-0.2), btScalar(-0.05))};
  const struct {
    btCollisionShape* shape;
    const std::vector<btVector3>& points;
  } cases[] = {{&box, boxPoints}, {&capsule, capsulePoints}};
  for (const auto& c : cases) {
    btCollisionObject object;
    object.setCollisionShape(c.shape);
    ObjectTravel travel;
    travel.Resize(1);
    EXPECT_FALSE(travel.Measure(0, object));  // first seen
    EXPECT_EQ(travel[0], 0.0);
    object.setWorldTransform(GetParam().to);
    EXPECT_TRUE(travel.Measure(0, object));
    EXPECT_TRUE(travel.Unmoved(0, object));
    double farthest = 0;
    for (const btVector3& p : c.points) farthest = std::max(farthest, double((GetParam().to * p - p).length()));
    EXPECT_GE(travel[0], farthest) << c.shape->getName();
    // Measured again where it is, it has not moved.
    const double before = travel[0];
    EXPECT_TRUE(travel.Measure(0, object));
    EXPECT_EQ(travel[0], before);
  }
}

INSTANTIATE_TEST_SUITE_P(Moves, ObjectTravelMoveTest, ::testing::ValuesIn(Moves()),
                         [](const ::testing::TestParamInfo<Move>& info) { return info.param.name; });

TEST(ObjectTravelTest, AnotherObjectOrShapeAtAnIndexIsTold) {
  btBoxShape box(btVector3(1, 1, 1));
  btSphereShape sphere(1);
  btCollisionObject a;
  btCollisionObject b;
  a.setCollisionShape(&box);
  b.setCollisionShape(&box);
  ObjectTravel travel;
  travel.Resize(1);
  travel.Measure(0, a);
  EXPECT_TRUE(travel.Measure(0, a));
  EXPECT_FALSE(travel.Measure(0, b));  // b moved into a's index
  EXPECT_FALSE(travel.Unmoved(0, a));
  EXPECT_TRUE(travel.Measure(0, b));
  b.setCollisionShape(&sphere);
  EXPECT_FALSE(travel.Measure(0, b));
  EXPECT_TRUE(travel.Measure(0, b));
}

}  // namespace
}  // namespace tumble::test
