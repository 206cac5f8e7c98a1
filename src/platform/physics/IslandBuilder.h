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
//
// A step's islands are built in two passes. Read notes, a part at a time and on several
// threads at once, which objects each pair joins, which objects move and which constraints
// are on: the pairs lie scattered in memory with their proxies and objects, and this is the
// slow part. Build then joins the bodies from those notes on one thread, or keeps the last
// step's islands when nothing they come from changed (the same objects, constraints and
// pairs, each pair joining what it joined): a crowd that stands apart keeps its islands step
// after step. (Joining and placing the pairs a part at a time on the workers too, with a
// compare-and-swap union-find and counts per part, measured slower on two threads than the
// join on one: 0.29 against 0.15 ms a step in the 160-ragdoll pile.)
class IslandBuilder {
 public:
  static constexpr int kMaxLanes = 4;
  // Pairs, objects or constraints read by one Read.
  static constexpr int kPerPart = 1024;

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

  // This step's objects, pairs and constraints, which stay as they are until Build; returns
  // the number of parts for Read.
  int Begin(const btCollisionObjectArray& objects, btBroadphasePairArray& pairs, btTypedConstraint* const* constraints,
            int constraintCount);
  // Reads one part; different parts may be read on different threads at once.
  void Read(int part);
  // The islands of what was read; false when they are the last step's, kept.
  bool Build();
  // Groups of up to `lanes` islands of about the same size, the largest first.
  void GroupIslands(int lanes);

  int islandCount() const { return static_cast<int>(islands_.size()); }
  // The moving bodies in all islands.
  int bodyCount() const { return static_cast<int>(bodies_.size()); }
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

  // What a pair means for the islands: the world index of the moving object it goes with
  // (`loose_` when neither moves), and of the other when the pair joins the two.
  struct Link {
    int owner = kNone;
    int partner = kNone;
    bool operator==(const Link&) const = default;
  };
  // What else the islands come from, as the last Build saw it.
  struct Source {
    const btCollisionObject* object = nullptr;
    bool moves = false;
    bool operator==(const Source&) const = default;
  };
  // A constraint goes with its first moving body (`loose_`: none, and it is in no island); it
  // joins the two when it is on and both move. Which bodies those are follows from the rest of
  // the note and the objects' Sources, so it is worked out again only when they change.
  struct ConstraintSource {
    const btTypedConstraint* constraint = nullptr;
    const btRigidBody* bodyA = nullptr;
    const btRigidBody* bodyB = nullptr;
    bool enabled = false;
    int owner = kNone;
    int partner = kNone;
  };
  struct Edge {
    int a = kNone;
    int b = kNone;
  };
  // How many constraints and pairs go with an object, then where an island's next go.
  struct Counts {
    int constraints = 0;
    int pairs = 0;
  };
  struct Cursor {
    int body = 0;
    int constraint = 0;
    int pair = 0;
  };

  int Find(int i);
  void Unite(int a, int b);
  // The world index of an object of this world that moves; kNone for any other.
  int MovingIndex(const btCollisionObject* object) const;
  // Each notes what it reads in [first, end) and says whether it differs from the last step's.
  bool ReadPairs(int first, int end);
  bool ReadObjects(int first, int end);
  bool ReadConstraints(int first, int end);
  // The moving bodies of the constraint noted in `source`.
  void PlaceConstraint(ConstraintSource& source) const;
  // Joins the bodies from what Read noted and lays out the islands.
  void Rebuild();

  // This step's objects, pairs and constraints, and what Read noted of them: each pair's link,
  // each object's Source, each constraint's; whether each part differs from the last step's.
  const btCollisionObjectArray* objects_ = nullptr;
  btBroadphasePairArray* pairArray_ = nullptr;
  btTypedConstraint* const* constraintArray_ = nullptr;
  int constraintCount_ = 0;
  int loose_ = 0;  // the number of objects: the index one past them stands for no moving object
  int pairParts_ = 0;
  int objectParts_ = 0;
  std::vector<Link> links_;
  std::vector<Edge> joins_;  // each pair part's joining pairs from the part's first pair on
  std::vector<int> joinCounts_;  // by pair part
  std::vector<Source> sources_;  // by world index
  std::vector<ConstraintSource> constraintSources_;
  std::vector<unsigned char> partChanged_;
  // Where the pair array was and how many pairs it held, the step before.
  const btBroadphasePair* builtPairs_ = nullptr;
  int builtPairCount_ = -1;
  bool sizesKept_ = false;  // as many objects, constraints and pairs as the step before
  bool objectsKept_ = false;  // as many objects as the step before
  bool regroup_ = true;  // islands rebuilt since the last GroupIslands
  int groupedLanes_ = 0;

  // Union-find over world indices, set by ReadObjects: kNone for objects that do not move. A
  // body's parent never has a higher index than the body, so a set's root is its first body.
  std::vector<int> parent_;
  std::vector<int> islandOf_;  // by world index, for moving objects and `loose_`
  std::vector<Counts> owned_;  // by world index and `loose_`; all zero between Rebuilds
  std::vector<Cursor> cursors_;  // by island, then one for what is in none
  std::vector<Island> islands_;
  std::vector<btRigidBody*> bodies_;
  std::vector<btTypedConstraint*> constraints_;
  std::vector<btBroadphasePair*> pairs_;  // the islands' pairs, then the loose ones
  int looseStart_ = 0;
  std::vector<int> order_;
  std::vector<Group> groups_;
};

}  // namespace tumble
