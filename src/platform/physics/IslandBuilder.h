#pragma once

#include <array>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

class btRigidBody;
class btTypedConstraint;

namespace tumble {

// Splits a world's moving bodies into islands once per step: bodies joined by an enabled
// constraint, or by a broadphase pair whose exact bounds overlap (whose narrow phase runs), are
// in one island. Static and kinematic bodies join none: they do not move during the step, so
// islands that touch the same one can still be stepped on different threads.
//
// Everything comes in an order of the world's own data, the same whatever runs the islands:
// islands by their first body in the world's array, their bodies in that order, constraints in
// the world's order and pairs in the broadphase's. (The order of contacts is the solver's
// order, and it shows: the ragdolls were tuned with pairs in the broadphase's order.)
class IslandBuilder {
 public:
  static constexpr int kMaxLanes = 4;

  struct Island {
    int firstBody = 0;
    int bodyCount = 0;
    int firstConstraint = 0;
    int constraintCount = 0;
    int firstPair = 0;
    int pairCount = 0;
  };
  // Islands solved side by side.
  struct Group {
    std::array<int, kMaxLanes> islands{};
    int count = 0;
  };

  void Build(const btCollisionObjectArray& objects, btBroadphasePairArray& pairs, btTypedConstraint* const* constraints,
             int constraintCount);
  // Groups of up to `lanes` islands of about the same size, the largest first.
  void GroupIslands(int lanes);

  int islandCount() const { return static_cast<int>(islands_.size()); }
  const Island& island(int i) const { return islands_[static_cast<size_t>(i)]; }
  btRigidBody* const* bodies(const Island& i) const { return bodies_.data() + i.firstBody; }
  btTypedConstraint* const* constraints(const Island& i) const { return constraints_.data() + i.firstConstraint; }
  btBroadphasePair* const* pairs(const Island& i) const { return pairs_.data() + i.firstPair; }
  const std::vector<Group>& groups() const { return groups_; }

  // Pairs of objects that neither moves (a trigger riding on a kinematic body and a static
  // collider, say): they still need their narrow phase.
  btBroadphasePair* const* loosePairs() const { return pairs_.data() + looseStart_; }
  int loosePairCount() const { return static_cast<int>(pairs_.size()) - looseStart_; }

 private:
  static constexpr int kNone = -1;

  int Find(int i);
  void Unite(int a, int b);
  int IslandOf(const btCollisionObject* object) const;

  std::vector<int> parent_;    // union-find over world indices; kNone for objects that do not move
  std::vector<int> islandOf_;  // by world index
  std::vector<Island> islands_;
  std::vector<btRigidBody*> bodies_;
  std::vector<btTypedConstraint*> constraints_;
  std::vector<btBroadphasePair*> pairs_;  // the islands' pairs, then the loose ones
  std::vector<int> pairIsland_;
  std::vector<int> constraintIsland_;
  std::vector<int> fill_;
  int looseStart_ = 0;
  std::vector<int> order_;
  std::vector<Group> groups_;
};

}  // namespace tumble
