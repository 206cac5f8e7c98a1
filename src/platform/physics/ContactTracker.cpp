#include "platform/physics/ContactTracker.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/CollisionObjectOwner.h"
#include "platform/physics/DynamicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

// A shape that is one collider's names it (the shape is loaded already; the owner's lists may not be).
Collider* ContactTracker::WholeCollider(const btCollisionObject& object) {
  if (auto* c = static_cast<Collider*>(object.getCollisionShape()->getUserPointer())) return c;
  return CollisionObjectOwner::ColliderOf(object, -1);
}

// Each manifold leads to its colliders through three objects in turn (the collision object,
// its shape, the collider), each usually a cache miss, and a collider to its body. Taken one
// pass per link over all manifolds, the loads of different manifolds do not wait for each
// other: a pass costs about one miss, not one per manifold.
void ContactTracker::GatherManifolds(btDispatcher& dispatcher) {
  manifolds_.clear();
  const int count = dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() > 0) manifolds_.push_back({m, nullptr, nullptr});
  }
  // Only a compound's points name their part; other shapes have one collider for all.
  const auto whole = [](const btCollisionObject& o) {
    return o.getCollisionShape()->isCompound() ? nullptr : WholeCollider(o);
  };
  for (Manifold& m : manifolds_) {
    m.whole0 = whole(*m.manifold->getBody0());
    m.whole1 = whole(*m.manifold->getBody1());
  }
  for (const Manifold& m : manifolds_) {
    if (m.whole0 != nullptr && m.whole0->body_ != nullptr) __builtin_prefetch(&m.whole0->body_->appliedKinematic_);
    if (m.whole1 != nullptr && m.whole1->body_ != nullptr) __builtin_prefetch(&m.whole1->body_->appliedKinematic_);
  }
}

Collider* ContactTracker::Manifold::ColliderOnBody0(const btManifoldPoint& p) const {
  return whole0 != nullptr ? whole0 : CollisionObjectOwner::ColliderOf(*manifold->getBody0(), p.m_index0);
}

Collider* ContactTracker::Manifold::ColliderOnBody1(const btManifoldPoint& p) const {
  return whole1 != nullptr ? whole1 : CollisionObjectOwner::ColliderOf(*manifold->getBody1(), p.m_index1);
}

bool ContactTracker::Moves(const Rigidbody* body) { return body != nullptr && !body->appliedKinematic_; }

Vector3 ContactTracker::VelocityBeforeStep(const Collider& collider, const DynamicsWorld& world) {
  const Rigidbody* body = collider.body_;
  return body != nullptr ? FromBullet(world.VelocityBeforeStep(*body->body_)) : Vector3();
}

bool ContactTracker::Side::Valid() const {
  return Object::IsAlive(handle) && collider->world_ != nullptr && collider->registration_ == registration;
}

bool ContactTracker::Touching(const btManifoldPoint& p, bool trigger) {
  // Bullet stops a fast body at a contact still a little apart: the impulse says they met.
  return trigger ? p.getDistance() <= 0 : p.getDistance() < kTouchDistance || p.m_appliedImpulse > 0;
}

void ContactTracker::Collect(btDispatcher& dispatcher, const DynamicsWorld& world) {
  current_.clear();
  GatherManifolds(dispatcher);
  for (size_t i = 0; i < manifolds_.size(); ++i) {
    const Manifold& m = manifolds_[i];
    for (int k = 0; k < m.manifold->getNumContacts(); ++k) {
      const btManifoldPoint& p = m.manifold->getContactPoint(k);
      Collider* c0 = m.ColliderOnBody0(p);
      Collider* c1 = m.ColliderOnBody1(p);
      if (c0 == nullptr || c1 == nullptr) continue;
      const bool trigger = c0->builtTrigger_ || c1->builtTrigger_;
      if (!Touching(p, trigger)) continue;
      if (!trigger && !Moves(c0->body_) && !Moves(c1->body_)) continue;

      // A pair is kept with a < b.
      Collider* a = std::min(c0, c1);
      Collider* b = std::max(c0, c1);
      const Touch* last = current_.empty() ? nullptr : &current_.back();
      if (last == nullptr || last->a.collider != a || last->b.collider != b || last->manifold != i) {
        Touch t;
        t.a = {a, a->handle(), a->registration_};
        t.b = {b, b->handle(), b->registration_};
        t.trigger = trigger;
        t.relativeVelocity = VelocityBeforeStep(*a, world) - VelocityBeforeStep(*b, world);
        t.manifold = i;
        current_.push_back(t);
      }
      // Between two whole colliders one touching point decides; the points themselves are
      // read only when the touch begins.
      if (m.whole0 != nullptr && m.whole1 != nullptr) break;
    }
  }

  std::sort(current_.begin(), current_.end(), Before);
  size_t i = 0;
  size_t j = 0;
  while (i < current_.size() || j < previous_.size()) {
    size_t group = i;
    while (group < current_.size() && Same(current_[group], current_[i])) ++group;
    if (j == previous_.size() || (i < current_.size() && Before(current_[i], previous_[j]))) {
      AddEnter(i, group);
      i = group;
    } else if (i == current_.size() || Before(previous_[j], current_[i])) {
      if (previous_[j].a.Valid() && previous_[j].b.Valid()) AddExit(previous_[j]);
      ++j;
    } else {
      i = group;
      ++j;
    }
  }

  previous_.clear();
  for (size_t k = 0; k < current_.size(); ++k) {
    if (k == 0 || !Same(current_[k], current_[k - 1])) previous_.push_back(current_[k]);
  }
}

void ContactTracker::AddEnter(size_t first, size_t last) {
  Event e{current_[first].trigger ? Kind::TriggerEnter : Kind::CollisionEnter, current_[first]};
  e.firstPoint = static_cast<int>(eventPoints_.size());
  e.pointCount = 0;
  if (!e.touch.trigger) {
    const Collider* a = e.touch.a.collider;
    const Collider* b = e.touch.b.collider;
    for (size_t k = first; k < last; ++k) {
      // A compound's parts may take turns in one manifold: each manifold is read once.
      const size_t index = current_[k].manifold;
      bool seen = false;
      for (size_t j = first; j < k && !seen; ++j) seen = current_[j].manifold == index;
      if (seen) continue;
      const Manifold& m = manifolds_[index];
      for (int n = 0; n < m.manifold->getNumContacts(); ++n) {
        const btManifoldPoint& p = m.manifold->getContactPoint(n);
        const Collider* c0 = m.ColliderOnBody0(p);
        const Collider* c1 = m.ColliderOnBody1(p);
        if (!((c0 == a && c1 == b) || (c0 == b && c1 == a)) || !Touching(p, false)) continue;
        // Bullet's normal points from body 1 to body 0; the event's towards a.
        const btVector3 normal = c0 == a ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
        eventPoints_.push_back({FromBullet((p.m_positionWorldOnA + p.m_positionWorldOnB) * btScalar(0.5)),
                                FromBullet(normal), p.getDistance()});
        ++e.pointCount;
      }
    }
  }
  events_.push_back(e);
}

void ContactTracker::AddExit(const Touch& t) {
  Event e{t.trigger ? Kind::TriggerExit : Kind::CollisionExit, t};
  events_.push_back(e);
}

void ContactTracker::Dispatch() {
  // Handlers may disable colliders or start new contacts: they only touch the next step's lists.
  for (const Event& e : events_) {
    Send(e, e.touch.a, e.touch.b, 1.0f);
    Send(e, e.touch.b, e.touch.a, -1.0f);
  }
  events_.clear();
  eventPoints_.clear();
}

void ContactTracker::Send(const Event& e, const Side& receiver, const Side& other, float sign) {
  if (!Object::IsAlive(receiver.handle) || !Object::IsAlive(other.handle)) return;
  Collider& self = *receiver.collider;
  Collider& them = *other.collider;
  if (e.kind == Kind::CollisionEnter || e.kind == Kind::CollisionExit) {
    collision_.collider = &them;
    collision_.gameObject = &them.gameObject();
    collision_.transform = &them.transform();
    collision_.rigidbody = them.attachedRigidbody();
    collision_.relativeVelocity = e.touch.relativeVelocity * sign;
    collision_.contacts.clear();
    for (int k = 0; k < e.pointCount; ++k) {
      const Point& p = eventPoints_[static_cast<size_t>(e.firstPoint + k)];
      collision_.contacts.push_back({p.position, p.normal * sign, p.separation, &self, &them});
    }
  }
  GameObject& own = self.gameObject();
  CallHandlers(own, e.kind, them);
  Rigidbody* body = self.attachedRigidbody();
  if (body != nullptr && &body->gameObject() != &own) CallHandlers(body->gameObject(), e.kind, them);
}

void ContactTracker::CallHandlers(GameObject& object, Kind kind, Collider& other) {
  receivers_.clear();
  receiverHandles_.clear();
  for (const auto& c : object.components()) {
    receivers_.push_back(c.get());
    receiverHandles_.push_back(c->handle());
  }
  // A handler may add or remove components of the object: the list was taken before any ran.
  const ObjectHandle otherHandle = other.handle();
  for (size_t i = 0; i < receivers_.size(); ++i) {
    Component* c = receivers_[i];
    if (!Object::IsAlive(receiverHandles_[i]) || !c->isActiveAndEnabled() || !Object::IsAlive(otherHandle)) continue;
    switch (kind) {
      case Kind::CollisionEnter:
        Scene::Guard(*c, "OnCollisionEnter", [&] { c->OnCollisionEnter(collision_); });
        break;
      case Kind::CollisionExit:
        Scene::Guard(*c, "OnCollisionExit", [&] { c->OnCollisionExit(collision_); });
        break;
      case Kind::TriggerEnter:
        Scene::Guard(*c, "OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
        break;
      case Kind::TriggerExit:
        Scene::Guard(*c, "OnTriggerExit", [&] { c->OnTriggerExit(other); });
        break;
    }
  }
}

}  // namespace tumble
