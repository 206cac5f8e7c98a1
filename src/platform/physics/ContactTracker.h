#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Collision.h"

class btCollisionObject;
class btDispatcher;
class btManifoldPoint;
class btPersistentManifold;

namespace tumble {

class Collider;
class Component;
class DynamicsWorld;
class GameObject;
class Rigidbody;

// Turns Bullet's contact manifolds into enter and exit events: after each step it lists
// the collider pairs that touch (triggers: that overlap), compares them with the last
// step's list, and keeps the differences until Dispatch sends them. Events go to the
// components of both colliders' objects and of their bodies' objects.
//
// Collision events need a non-kinematic body on one side; trigger events need a body on
// either side. A collider that is disabled or destroyed leaves without an exit event.
class ContactTracker {
 public:
  // Solid colliders touch while a contact point is closer than this or pushes; triggers need overlap.
  static constexpr float kTouchDistance = 0.01f;

  void Collect(btDispatcher& dispatcher, const DynamicsWorld& world);
  void Dispatch();

 private:
  struct Side {
    Collider* collider = nullptr;
    ObjectHandle handle;
    uint32_t registration = 0;

    bool operator==(const Side& o) const { return collider == o.collider && registration == o.registration; }
    bool operator<(const Side& o) const {
      return collider != o.collider ? collider < o.collider : registration < o.registration;
    }
    bool Valid() const;
  };
  struct Touch {
    Side a;
    Side b;
    bool trigger = false;
    Vector3 relativeVelocity;  // a's minus b's
    size_t manifold = 0;       // in this step's manifolds_
  };
  struct Point {
    Vector3 position;
    Vector3 normal;  // towards a
    float separation = 0.0f;
  };
  enum class Kind { CollisionEnter, CollisionExit, TriggerEnter, TriggerExit };
  struct Event {
    Kind kind;
    Touch touch;
    int firstPoint = 0;  // in eventPoints_
    int pointCount = 0;
  };

  struct Manifold {
    const btPersistentManifold* manifold;
    Collider* whole0;  // the collider of every point on body 0, unless that is a compound
    Collider* whole1;

    Collider* ColliderOnBody0(const btManifoldPoint& p) const;
    Collider* ColliderOnBody1(const btManifoldPoint& p) const;
  };

  void GatherManifolds(btDispatcher& dispatcher);
  static bool Touching(const btManifoldPoint& p, bool trigger);
  static bool Moves(const Rigidbody* body);
  static Vector3 VelocityBeforeStep(const Collider& collider, const DynamicsWorld& world);
  static Collider* WholeCollider(const btCollisionObject& object);
  static bool Before(const Touch& x, const Touch& y) { return x.a == y.a ? x.b < y.b : x.a < y.a; }
  static bool Same(const Touch& x, const Touch& y) { return x.a == y.a && x.b == y.b; }
  void AddEnter(size_t first, size_t last);
  void AddExit(const Touch& t);
  void Send(const Event& e, const Side& receiver, const Side& other, float sign);
  void CallHandlers(GameObject& object, Kind kind, Collider& other);

  std::vector<Manifold> manifolds_;  // those with points, this step
  std::vector<Touch> current_;
  std::vector<Touch> previous_;  // sorted, one entry per pair
  std::vector<Event> events_;
  std::vector<Point> eventPoints_;
  std::vector<Component*> receivers_;
  std::vector<ObjectHandle> receiverHandles_;
  Collision collision_;
};

}  // namespace tumble
