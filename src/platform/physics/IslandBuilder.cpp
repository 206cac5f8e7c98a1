#include "platform/physics/IslandBuilder.h"

#include <algorithm>
#include <cassert>
#include <tuple>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btAabbUtil2.h>

namespace tumble {

namespace {

bool Moves(const btCollisionObject* object) { return object != nullptr && !object->isStaticOrKinematicObject(); }

const btCollisionObject* ObjectOf(const btBroadphaseProxy* proxy) {
  return static_cast<const btCollisionObject*>(proxy->m_clientObject);
}

// The exact bounds overlap: the pair's narrow phase runs (DynamicsWorld::NearCallback).
bool Overlap(const btBroadphasePair& pair) {
  return TestAabbAgainstAabb2(pair.m_pProxy0->m_aabbMin, pair.m_pProxy0->m_aabbMax, pair.m_pProxy1->m_aabbMin,
                              pair.m_pProxy1->m_aabbMax);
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

// A body outside the world (Bullet's fixed body) has index -1 and never moves.
bool IslandBuilder::MovesAt(int index) const {
  return index >= 0 && index < static_cast<int>(sources_.size()) && sources_[static_cast<size_t>(index)].moves;
}

int IslandBuilder::IslandOfObject(int index) const {
  return MovesAt(index) ? islandOf_[static_cast<size_t>(index)] : kNone;
}

int IslandBuilder::Begin(const btCollisionObjectArray& objects, btBroadphasePairArray& pairs,
                         btTypedConstraint* const* constraints, int constraintCount) {
  objects_ = &objects;
  pairArray_ = &pairs;
  constraintArray_ = constraints;
  constraintCount_ = constraintCount;
  const btBroadphasePair* at = pairs.size() > 0 ? &pairs[0] : nullptr;
  sizesKept_ = at == builtPairs_ && pairs.size() == builtPairCount_ &&
               static_cast<int>(sources_.size()) == objects.size() &&
               static_cast<int>(constraintSources_.size()) == constraintCount;
  builtPairs_ = at;
  builtPairCount_ = pairs.size();
  links_.resize(static_cast<size_t>(pairs.size()));
  sources_.resize(static_cast<size_t>(objects.size()));
  constraintSources_.resize(static_cast<size_t>(constraintCount));
  const auto parts = [](int count) { return (count + kPerPart - 1) / kPerPart; };
  pairParts_ = parts(pairs.size());
  objectParts_ = parts(objects.size());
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
// pairs overlap.
bool IslandBuilder::ReadPairs(int first, int end) {
  constexpr int kProxiesAhead = 8;
  constexpr int kObjectsAhead = 4;
  const btBroadphasePairArray& pairs = *pairArray_;
  bool changed = false;
  for (int i = first; i < end; ++i) {
    if (i + kProxiesAhead < end) {
      __builtin_prefetch(pairs[i + kProxiesAhead].m_pProxy0);
      __builtin_prefetch(pairs[i + kProxiesAhead].m_pProxy1);
    }
    if (i + kObjectsAhead < end) {
      __builtin_prefetch(pairs[i + kObjectsAhead].m_pProxy0->m_clientObject);
      __builtin_prefetch(pairs[i + kObjectsAhead].m_pProxy1->m_clientObject);
    }
    const btBroadphasePair& p = pairs[i];
    const btCollisionObject* a = ObjectOf(p.m_pProxy0);
    const btCollisionObject* b = ObjectOf(p.m_pProxy1);
    Link link;
    link.object0 = a != nullptr ? a->getWorldArrayIndex() : kNone;
    link.object1 = b != nullptr ? b->getWorldArrayIndex() : kNone;
    link.joins = Moves(a) && Moves(b) && Overlap(p);
    Link& noted = links_[static_cast<size_t>(i)];
    changed = changed || !(link == noted);
    noted = link;
  }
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
  }
  return changed;
}

bool IslandBuilder::ReadConstraints(int first, int end) {
  bool changed = false;
  for (int i = first; i < end; ++i) {
    const ConstraintSource source{constraintArray_[i], constraintArray_[i]->isEnabled()};
    ConstraintSource& noted = constraintSources_[static_cast<size_t>(i)];
    changed = changed || !(source == noted);
    noted = source;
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

void IslandBuilder::Rebuild() {
  const btCollisionObjectArray& objects = *objects_;
  btTypedConstraint* const* constraints = constraintArray_;
  const int constraintCount = constraintCount_;
  const int n = objects.size();
  parent_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) parent_[static_cast<size_t>(i)] = sources_[static_cast<size_t>(i)].moves ? i : kNone;
  for (const Link& link : links_) {
    if (link.joins) Unite(link.object0, link.object1);
  }
  // What Read noted this step, not the constraints' and bodies' own flags read again.
  for (int i = 0; i < constraintCount; ++i) {
    if (!constraintSources_[static_cast<size_t>(i)].enabled) continue;
    const int a = constraints[i]->getRigidBodyA().getWorldArrayIndex();
    const int b = constraints[i]->getRigidBodyB().getWorldArrayIndex();
    if (MovesAt(a) && MovesAt(b)) Unite(a, b);
  }

  // Islands by their roots, bodies by index: one pass in index order lays both out.
  islands_.clear();
  islandOf_.assign(static_cast<size_t>(n), kNone);
  for (int i = 0; i < n; ++i) {
    if (parent_[static_cast<size_t>(i)] == kNone) continue;
    const int root = Find(i);
    if (root == i) {
      islandOf_[static_cast<size_t>(i)] = static_cast<int>(islands_.size());
      islands_.emplace_back();
    } else {
      islandOf_[static_cast<size_t>(i)] = islandOf_[static_cast<size_t>(root)];
    }
    ++islands_[static_cast<size_t>(islandOf_[static_cast<size_t>(i)])].bodyCount;
  }
  const int islandCount = static_cast<int>(islands_.size());
  for (int k = 1; k < islandCount; ++k) {
    islands_[static_cast<size_t>(k)].firstBody = islands_[static_cast<size_t>(k) - 1].firstBody + islands_[static_cast<size_t>(k) - 1].bodyCount;
  }
  bodies_.resize(static_cast<size_t>(n));
  fill_.assign(static_cast<size_t>(islandCount), 0);
  int moving = 0;
  for (int i = 0; i < n; ++i) {
    const int island = islandOf_[static_cast<size_t>(i)];
    if (island == kNone) continue;
    int& placed = fill_[static_cast<size_t>(island)];
    bodies_[static_cast<size_t>(islands_[static_cast<size_t>(island)].firstBody + placed)] = btRigidBody::upcast(objects[i]);
    ++placed;
    ++moving;
  }
  bodies_.resize(static_cast<size_t>(moving));

  // Constraints by the island of a moving body; a disabled one between two islands goes with
  // its first body, where it is only reset.
  constraintIsland_.resize(static_cast<size_t>(constraintCount));
  fill_.assign(static_cast<size_t>(islandCount), 0);
  int owned = 0;
  for (int i = 0; i < constraintCount; ++i) {
    const btTypedConstraint* c = constraints[i];
    int island = IslandOfObject(c->getRigidBodyA().getWorldArrayIndex());
    if (island == kNone) island = IslandOfObject(c->getRigidBodyB().getWorldArrayIndex());
    constraintIsland_[static_cast<size_t>(i)] = island;
    if (island == kNone) continue;
    ++islands_[static_cast<size_t>(island)].constraintCount;
    ++owned;
  }
  for (int k = 1; k < islandCount; ++k) {
    islands_[static_cast<size_t>(k)].firstConstraint =
        islands_[static_cast<size_t>(k) - 1].firstConstraint + islands_[static_cast<size_t>(k) - 1].constraintCount;
  }
  constraints_.resize(static_cast<size_t>(owned));
  for (int i = 0; i < constraintCount; ++i) {
    const int island = constraintIsland_[static_cast<size_t>(i)];
    if (island == kNone) continue;
    const Island& is = islands_[static_cast<size_t>(island)];
    constraints_[static_cast<size_t>(is.firstConstraint + fill_[static_cast<size_t>(island)]++)] = constraints[i];
  }

  // Pairs by the island of a moving object, the loose ones last.
  btBroadphasePairArray& pairs = *pairArray_;
  pairIsland_.resize(static_cast<size_t>(pairs.size()));
  fill_.assign(static_cast<size_t>(islandCount), 0);
  int loose = 0;
  for (int i = 0; i < pairs.size(); ++i) {
    const Link& link = links_[static_cast<size_t>(i)];
    int island = IslandOfObject(link.object0);
    if (island == kNone) island = IslandOfObject(link.object1);
    pairIsland_[static_cast<size_t>(i)] = island;
    if (island == kNone) {
      ++loose;
    } else {
      ++islands_[static_cast<size_t>(island)].pairCount;
    }
  }
  for (int k = 1; k < islandCount; ++k) {
    islands_[static_cast<size_t>(k)].firstPair = islands_[static_cast<size_t>(k) - 1].firstPair + islands_[static_cast<size_t>(k) - 1].pairCount;
  }
  looseStart_ = pairs.size() - loose;
  pairs_.resize(static_cast<size_t>(pairs.size()));
  int looseFill = looseStart_;
  for (int i = 0; i < pairs.size(); ++i) {
    const int island = pairIsland_[static_cast<size_t>(i)];
    if (island == kNone) {
      pairs_[static_cast<size_t>(looseFill++)] = &pairs[i];
    } else {
      pairs_[static_cast<size_t>(islands_[static_cast<size_t>(island)].firstPair + fill_[static_cast<size_t>(island)]++)] = &pairs[i];
    }
  }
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
