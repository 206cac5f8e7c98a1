#include "platform/physics/IslandBuilder.h"

#include <algorithm>
#include <cassert>
#include <tuple>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btAabbUtil2.h>

#include "platform/physics/CollisionObjectFields.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tumble {

namespace {

bool Moves(const btCollisionObject* object) { return object != nullptr && !object->isStaticOrKinematicObject(); }

const btCollisionObject* ObjectOf(const btBroadphaseProxy* proxy) {
  return static_cast<const btCollisionObject*>(proxy->m_clientObject);
}

// The exact bounds overlap: the pair's narrow phase runs (DynamicsWorld::NearCallback). The
// same comparisons as Bullet's TestAabbAgainstAabb2, three axes at once where SSE is there.
bool Overlap(const btBroadphasePair& pair) {
  const btBroadphaseProxy& a = *pair.m_pProxy0;
  const btBroadphaseProxy& b = *pair.m_pProxy1;
#if defined(__SSE2__) && !defined(BT_USE_DOUBLE_PRECISION)
  const __m128 apart = _mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(a.m_aabbMin.m_floats), _mm_loadu_ps(b.m_aabbMax.m_floats)),
                                 _mm_cmplt_ps(_mm_loadu_ps(a.m_aabbMax.m_floats), _mm_loadu_ps(b.m_aabbMin.m_floats)));
  return (_mm_movemask_ps(apart) & 7) == 0;
#else
  return TestAabbAgainstAabb2(a.m_aabbMin, a.m_aabbMax, b.m_aabbMin, b.m_aabbMax);
#endif
}

}  // namespace

int IslandBuilder::Find(int i) {
  while (parent_[static_cast<size_t>(i)] != i) {
    const int up = parent_[static_cast<size_t>(parent_[static_cast<size_t>(i)])];
    parent_[static_cast<size_t>(i)] = up;
    i = up;
  }
  return i;
}

// The root is always the lowest index, so an island's root is its first body.
void IslandBuilder::Unite(int a, int b) {
  a = Find(a);
  b = Find(b);
  if (a == b) return;
  if (a < b) {
    parent_[static_cast<size_t>(b)] = a;
  } else {
    parent_[static_cast<size_t>(a)] = b;
  }
}

// Bullet's fixed body, a body removed from the world (index -1) or one of another world is in
// none of this world's islands.
int IslandBuilder::MovingIndex(const btCollisionObject* object) const {
  if (!Moves(object)) return kNone;
  const int index = object->getWorldArrayIndex();
  const btCollisionObjectArray& objects = *objects_;
  return index >= 0 && index < objects.size() && objects[index] == object ? index : kNone;
}

int IslandBuilder::Begin(const btCollisionObjectArray& objects, btBroadphasePairArray& pairs,
                         btTypedConstraint* const* constraints, int constraintCount) {
  objects_ = &objects;
  pairArray_ = &pairs;
  constraintArray_ = constraints;
  constraintCount_ = constraintCount;
  loose_ = objects.size();
  const btBroadphasePair* at = pairs.size() > 0 ? &pairs[0] : nullptr;
  objectsKept_ = static_cast<int>(sources_.size()) == objects.size();
  sizesKept_ = at == builtPairs_ && pairs.size() == builtPairCount_ && objectsKept_ &&
               static_cast<int>(constraintSources_.size()) == constraintCount;
  builtPairs_ = at;
  builtPairCount_ = pairs.size();
  links_.resize(static_cast<size_t>(pairs.size()));
  joins_.resize(static_cast<size_t>(pairs.size()));
  sources_.resize(static_cast<size_t>(objects.size()));
  parent_.resize(static_cast<size_t>(objects.size()));
  constraintSources_.resize(static_cast<size_t>(constraintCount));
  const auto parts = [](int count) { return (count + kPerPart - 1) / kPerPart; };
  pairParts_ = parts(pairs.size());
  objectParts_ = parts(objects.size());
  joinCounts_.resize(static_cast<size_t>(pairParts_));
  const int total = pairParts_ + objectParts_ + parts(constraintCount);
  partChanged_.assign(static_cast<size_t>(total), 0);
  return total;
}

void IslandBuilder::Read(int part) {
  bool changed = false;
  if (part < pairParts_) {
    changed = ReadPairs(part * kPerPart, std::min(pairArray_->size(), (part + 1) * kPerPart));
  } else if (part < pairParts_ + objectParts_) {
    const int first = (part - pairParts_) * kPerPart;
    changed = ReadObjects(first, std::min(objects_->size(), first + kPerPart));
  } else {
    const int first = (part - pairParts_ - objectParts_) * kPerPart;
    changed = ReadConstraints(first, std::min(constraintCount_, first + kPerPart));
  }
  partChanged_[static_cast<size_t>(part)] = changed ? 1 : 0;
}

// The pairs' proxies and objects are fetched a few pairs ahead, so that the loads of several
// pairs overlap; the last few of a part are read without.
bool IslandBuilder::ReadPairs(int first, int end) {
  constexpr int kProxiesAhead = 8;
  constexpr int kObjectsAhead = 4;
  const btBroadphasePairArray& pairs = *pairArray_;
  // A pair's objects are this world's: the broadphase holds its objects only.
  const auto index = [](const btBroadphaseProxy* proxy) {
    const btCollisionObject* object = ObjectOf(proxy);
    assert(object != nullptr);
    const int at = object->getWorldArrayIndex();
    return object->isStaticOrKinematicObject() ? kNone : at;
  };
  // Locals, which the stores through the arrays cannot be taken to change.
  Link* const links = links_.data();
  Edge* const joins = joins_.data() + first;
  const int loose = loose_;
  bool changed = false;
  int joined = 0;
  const auto read = [&](int i) {
    const btBroadphasePair& p = pairs[i];
    const int a = index(p.m_pProxy0);
    const int b = index(p.m_pProxy1);
    Link link;
    link.owner = a != kNone ? a : b != kNone ? b : loose;
    // Whether the pair joins, without branches: which objects move and whose bounds overlap
    // come in no order a branch could learn.
    link.partner = ((a != kNone) & (b != kNone) & Overlap(p)) ? b : kNone;
    Link& noted = links[i];
    changed |= !(link == noted);
    noted = link;
    joins[joined] = Edge{a, b};
    joined += link.partner != kNone ? 1 : 0;
  };
  int i = first;
  for (; i + kProxiesAhead < end; ++i) {
    __builtin_prefetch(pairs[i + kProxiesAhead].m_pProxy0);
    __builtin_prefetch(pairs[i + kProxiesAhead].m_pProxy1);
    __builtin_prefetch(&(ObjectOf(pairs[i + kObjectsAhead].m_pProxy0)->*CollisionObjectFields::kFlags));
    __builtin_prefetch(&(ObjectOf(pairs[i + kObjectsAhead].m_pProxy1)->*CollisionObjectFields::kFlags));
    read(i);
  }
  for (; i < end; ++i) read(i);
  joinCounts_[static_cast<size_t>(first / kPerPart)] = joined;
  return changed;
}

bool IslandBuilder::ReadObjects(int first, int end) {
  const btCollisionObjectArray& objects = *objects_;
  bool changed = false;
  for (int i = first; i < end; ++i) {
    assert(objects[i]->getWorldArrayIndex() == i);
    const Source source{objects[i], Moves(objects[i])};
    Source& noted = sources_[static_cast<size_t>(i)];
    changed = changed || !(source == noted);
    noted = source;
    parent_[static_cast<size_t>(i)] = source.moves ? i : kNone;
  }
  return changed;
}

void IslandBuilder::PlaceConstraint(ConstraintSource& source) const {
  const int a = MovingIndex(source.bodyA);
  const int b = MovingIndex(source.bodyB);
  source.owner = a != kNone ? a : b != kNone ? b : loose_;
  source.partner = source.enabled && a != kNone && b != kNone ? b : kNone;
}

// The bodies are read only for a constraint that is new or switched: a pile's constraints stay
// as they are while its pairs come and go. When the objects change, Rebuild places them all.
bool IslandBuilder::ReadConstraints(int first, int end) {
  bool changed = false;
  for (int i = first; i < end; ++i) {
    const btTypedConstraint* c = constraintArray_[i];
    ConstraintSource& noted = constraintSources_[static_cast<size_t>(i)];
    const bool enabled = c->isEnabled();
    if (noted.constraint == c && noted.bodyA == &c->getRigidBodyA() && noted.bodyB == &c->getRigidBodyB() &&
        noted.enabled == enabled) {
      continue;
    }
    noted.constraint = c;
    noted.bodyA = &c->getRigidBodyA();
    noted.bodyB = &c->getRigidBodyB();
    noted.enabled = enabled;
    PlaceConstraint(noted);
    changed = true;
  }
  return changed;
}

bool IslandBuilder::Build() {
  assert(pairArray_ != nullptr);
  const bool kept = sizesKept_ && std::none_of(partChanged_.begin(), partChanged_.end(),
                                                [](unsigned char c) { return c != 0; });
  if (kept) return false;
  Rebuild();
  regroup_ = true;
  return true;
}

// Everything placed by counting: what goes with each object counted as the bodies are joined,
// summed by island as they are numbered, then each placed at its island's cursor in the order
// it comes. What goes with no moving object counts and lands at `loose_`, past the islands.
void IslandBuilder::Rebuild() {
  const btCollisionObjectArray& objects = *objects_;
  const int n = objects.size();
  owned_.resize(static_cast<size_t>(n) + 1);
  islandOf_.resize(static_cast<size_t>(n) + 1);
  const bool objectsChanged =
      !objectsKept_ || std::any_of(partChanged_.begin() + pairParts_, partChanged_.begin() + pairParts_ + objectParts_,
                                   [](unsigned char c) { return c != 0; });
  for (ConstraintSource& c : constraintSources_) {
    if (objectsChanged) PlaceConstraint(c);
    ++owned_[static_cast<size_t>(c.owner)].constraints;
    if (c.partner != kNone) Unite(c.owner, c.partner);
  }
  // Most joining pairs lie within a ragdoll or a heap already joined: two bodies under one
  // parent need no roots found.
  for (int part = 0; part < pairParts_; ++part) {
    const Edge* edges = joins_.data() + static_cast<size_t>(part) * kPerPart;
    for (int k = 0; k < joinCounts_[static_cast<size_t>(part)]; ++k) {
      const Edge& e = edges[k];
      if (parent_[static_cast<size_t>(e.a)] != parent_[static_cast<size_t>(e.b)]) Unite(e.a, e.b);
    }
  }
  for (const Link& link : links_) ++owned_[static_cast<size_t>(link.owner)].pairs;

  // Islands by their roots, bodies by index: in index order a body's parent is numbered
  // before it, so one pass numbers every island without finding roots again.
  islands_.clear();
  for (int i = 0; i < n; ++i) {
    const int up = parent_[static_cast<size_t>(i)];
    if (up == kNone) continue;
    int island = 0;
    if (up == i) {
      island = static_cast<int>(islands_.size());
      islands_.emplace_back();
    } else {
      island = islandOf_[static_cast<size_t>(up)];
    }
    islandOf_[static_cast<size_t>(i)] = island;
    Island& is = islands_[static_cast<size_t>(island)];
    Counts& owned = owned_[static_cast<size_t>(i)];
    ++is.bodyCount;
    is.constraintCount += owned.constraints;
    is.pairCount += owned.pairs;
    owned = Counts{};
  }
  const int islandCount = static_cast<int>(islands_.size());
  cursors_.resize(static_cast<size_t>(islandCount) + 1);
  Cursor next;
  for (int k = 0; k < islandCount; ++k) {
    Island& is = islands_[static_cast<size_t>(k)];
    is.firstBody = next.body;
    is.firstConstraint = next.constraint;
    is.firstPair = next.pair;
    cursors_[static_cast<size_t>(k)] = next;
    next.body += is.bodyCount;
    next.constraint += is.constraintCount;
    next.pair += is.pairCount;
  }
  cursors_[static_cast<size_t>(islandCount)] = next;
  islandOf_[static_cast<size_t>(n)] = islandCount;
  owned_[static_cast<size_t>(n)] = Counts{};

  bodies_.resize(static_cast<size_t>(next.body));
  for (int i = 0; i < n; ++i) {
    if (parent_[static_cast<size_t>(i)] == kNone) continue;
    const int island = islandOf_[static_cast<size_t>(i)];
    bodies_[static_cast<size_t>(cursors_[static_cast<size_t>(island)].body++)] = btRigidBody::upcast(objects[i]);
  }
  // Constraints with no moving body land past the islands' and are dropped.
  constraints_.resize(static_cast<size_t>(constraintCount_));
  for (int i = 0; i < constraintCount_; ++i) {
    const int island = islandOf_[static_cast<size_t>(constraintSources_[static_cast<size_t>(i)].owner)];
    constraints_[static_cast<size_t>(cursors_[static_cast<size_t>(island)].constraint++)] = constraintArray_[i];
  }
  constraints_.resize(static_cast<size_t>(next.constraint));
  // Pairs, the loose ones last.
  btBroadphasePairArray& pairs = *pairArray_;
  pairs_.resize(static_cast<size_t>(pairs.size()));
  for (int i = 0; i < pairs.size(); ++i) {
    const int island = islandOf_[static_cast<size_t>(links_[static_cast<size_t>(i)].owner)];
    pairs_[static_cast<size_t>(cursors_[static_cast<size_t>(island)].pair++)] = &pairs[i];
  }
  looseStart_ = next.pair;
}

void IslandBuilder::GroupIslands(int lanes) {
  lanes = std::clamp(lanes, 1, kMaxLanes);
  if (!regroup_ && lanes == groupedLanes_) return;
  regroup_ = false;
  groupedLanes_ = lanes;
  order_.resize(islands_.size());
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
  const auto size = [this](int i) {
    const Island& s = islands_[static_cast<size_t>(i)];
    return std::make_tuple(s.bodyCount, s.constraintCount, s.pairCount);
  };
  std::sort(order_.begin(), order_.end(), [&size](int a, int b) {
    const auto sa = size(a);
    const auto sb = size(b);
    return sa != sb ? sa > sb : a < b;
  });
  groups_.clear();
  for (size_t i = 0; i < order_.size(); i += static_cast<size_t>(lanes)) {
    Group g;
    g.count = static_cast<int>(std::min(order_.size() - i, static_cast<size_t>(lanes)));
    for (int k = 0; k < g.count; ++k) g.islands[static_cast<size_t>(k)] = order_[i + static_cast<size_t>(k)];
    groups_.push_back(g);
  }
}

}  // namespace tumble
