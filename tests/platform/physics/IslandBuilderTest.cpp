// Islands kept from the last step must be exactly those built afresh: whatever changes between
// steps (bodies touching or parting, joints switched, bodies made kinematic, removed, joined),
// a builder that has seen every step gives the same islands as one that sees only this one.

#include "platform/physics/IslandBuilder.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "RawWorld.h"

namespace tumble::test {
namespace {

// Everything an island builder hands the step, as plain lists.
struct Layout {
  std::vector<std::vector<const void*>> bodies;
  std::vector<std::vector<const void*>> constraints;
  std::vector<std::vector<const void*>> pairs;
  std::vector<const void*> loose;
  bool operator==(const Layout&) const = default;
};

class IslandBuilderTest : public ::testing::Test {
 protected:
  // No gravity: bodies stay where they are put.
  IslandBuilderTest() : world_(btVector3(0, 0, 0)) {
    world_.AddGround(10);
    resting_ = Box(btVector3(0, 0.25f, 0));
    left_ = Box(btVector3(2, 1, 0));
    right_ = Box(btVector3(kApart, 1, 0));
    linkedA_ = Box(btVector3(5, 1, 0));
    linkedB_ = Box(btVector3(5.6f, 1, 0));
    loner_ = Box(btVector3(8, 1, 0));
    link_ = Link(*linkedA_, *linkedB_);
  }
  ~IslandBuilderTest() override {
    for (auto& c : links_) world_.world().removeConstraint(c.get());
  }

  // Near enough for a broadphase pair, too far for the exact bounds to overlap.
  static constexpr btScalar kApart = 2.6f;
  static constexpr btScalar kTouching = 2.45f;

  btRigidBody* Box(const btVector3& at) {
    btTransform t = btTransform::getIdentity();
    t.setOrigin(at);
    return world_.AddBody(std::make_unique<btBoxShape>(btVector3(0.25f, 0.25f, 0.25f)), 1, t);
  }
  btTypedConstraint* Link(btRigidBody& a, btRigidBody& b) {
    const btVector3 middle = (a.getWorldTransform().getOrigin() + b.getWorldTransform().getOrigin()) / 2;
    links_.push_back(std::make_unique<btPoint2PointConstraint>(a, b, a.getWorldTransform().inverse() * middle,
                                                               b.getWorldTransform().inverse() * middle));
    world_.world().addConstraint(links_.back().get(), true);
    return links_.back().get();
  }
  void Put(btRigidBody& body, btScalar x) {
    btTransform t = body.getWorldTransform();
    t.getOrigin().setX(x);
    body.setWorldTransform(t);
  }

  // The world's islands as `builder` makes them now; whether it built them anew.
  bool Read(IslandBuilder& builder, Layout& out) {
    DynamicsWorld& w = world_.world();
    std::vector<btTypedConstraint*> constraints;
    for (int i = 0; i < w.getNumConstraints(); ++i) constraints.push_back(w.getConstraint(i));
    const int parts = builder.Begin(w.getCollisionObjectArray(), w.getPairCache()->getOverlappingPairArray(),
                                    constraints.data(), static_cast<int>(constraints.size()));
    for (int part = parts - 1; part >= 0; --part) builder.Read(part);  // in any order
    const bool built = builder.Build();
    out = Layout{};
    for (int i = 0; i < builder.islandCount(); ++i) {
      const IslandBuilder::Island& island = builder.island(i);
      out.bodies.emplace_back(builder.bodies(island), builder.bodies(island) + island.bodyCount);
      out.constraints.emplace_back(builder.constraints(island), builder.constraints(island) + island.constraintCount);
      out.pairs.emplace_back(builder.pairs(island), builder.pairs(island) + island.pairCount);
    }
    out.loose.assign(builder.loosePairs(), builder.loosePairs() + builder.loosePairCount());
    return built;
  }

  // The island of `body` in `layout`: its bodies and constraints, empty when it is in none.
  static Layout IslandWith(const Layout& layout, const void* body) {
    Layout island;
    for (size_t i = 0; i < layout.bodies.size(); ++i) {
      if (std::find(layout.bodies[i].begin(), layout.bodies[i].end(), body) == layout.bodies[i].end()) continue;
      island.bodies.push_back(layout.bodies[i]);
      island.constraints.push_back(layout.constraints[i]);
    }
    return island;
  }

  RawWorld other_{btVector3(0, 0, 0)};  // outlives the constraints that reach into it
  RawWorld world_;
  std::vector<std::unique_ptr<btTypedConstraint>> links_;
  btRigidBody* resting_ = nullptr;
  btRigidBody* left_ = nullptr;
  btRigidBody* right_ = nullptr;
  btRigidBody* linkedA_ = nullptr;
  btRigidBody* linkedB_ = nullptr;
  btRigidBody* loner_ = nullptr;
  btTypedConstraint* link_ = nullptr;
};

TEST_F(IslandBuilderTest, KeptIslandsEqualFreshOnesThroughEveryChange) {
  const struct {
    std::string change;
    std::function<void()> apply;
    int islands;  // afterwards
  } changes[] = {
      {"nothing", [] {}, 5},
      {"two bodies touch", [this] { Put(*right_, kTouching); }, 4},
      {"they part, their pair kept", [this] { Put(*right_, kApart); }, 5},
      {"a joint switched off", [this] { link_->setEnabled(false); }, 6},
      {"the joint on again", [this] { link_->setEnabled(true); }, 5},
      {"a body made kinematic", [this] { loner_->setCollisionFlags(loner_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT); }, 4},
      {"a linked body made kinematic", [this] { linkedB_->setCollisionFlags(linkedB_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT); }, 4},
      {"a body removed", [this] { world_.world().removeRigidBody(left_); }, 3},
      {"a joint added", [this] { Link(*resting_, *right_); }, 2},
  };
  IslandBuilder kept;
  Layout layout;
  world_.Step();
  Read(kept, layout);
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    c.apply();
    world_.Step();
    IslandBuilder fresh;
    Layout expected;
    Read(fresh, expected);
    const bool built = Read(kept, layout);
    EXPECT_EQ(layout, expected);
    EXPECT_EQ(static_cast<int>(expected.bodies.size()), c.islands);
    EXPECT_EQ(built, c.change != "nothing") << "only an unchanged world keeps the last step's islands";
  }
}

// A constraint reaches outside the world when its body is removed or belongs to another world:
// the body in this world keeps the constraint in its island, and nothing of this world is
// joined in the other's place (the other world's body has the index of one of this world's).
TEST_F(IslandBuilderTest, ConstraintReachingOutsideTheWorldJoinsNothingElse) {
  btRigidBody* foreign = nullptr;
  for (int i = 0; i <= loner_->getWorldArrayIndex(); ++i) {
    foreign = other_.AddBody(std::make_unique<btSphereShape>(0.1f), 1, btTransform::getIdentity());
  }
  ASSERT_EQ(foreign->getWorldArrayIndex(), loner_->getWorldArrayIndex());
  world_.Step();
  const struct {
    std::string outside;
    std::function<btRigidBody*()> make;
  } cases[] = {
      {"a body of another world", [&] { return foreign; }},
      {"a body removed from the world", [this] {
         world_.world().removeRigidBody(loner_);
         return loner_;
       }},
  };
  std::vector<const void*> constraints = {link_};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outside);
    btRigidBody* outside = c.make();
    constraints.push_back(Link(*linkedA_, *outside));
    IslandBuilder builder;
    Layout layout;
    Read(builder, layout);
    const Layout island = IslandWith(layout, linkedA_);
    ASSERT_EQ(island.bodies.size(), 1u);
    EXPECT_EQ(island.bodies[0], (std::vector<const void*>{linkedA_, linkedB_}));
    EXPECT_EQ(island.constraints[0], constraints);
    EXPECT_TRUE(IslandWith(layout, outside).bodies.empty());
  }
}

}  // namespace
}  // namespace tumble::test
