// The strike of a punch on the real rig: its release pushes the hand and the torso forward,
// each by an impulse of the punch force.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "RagdollLab.h"
#include "platform/core/Scene.h"
#include "platform/physics/CollisionObjectOwner.h"
#include "platform/physics/PhysicsWorld.h"

namespace tumble::test {
namespace {

std::vector<Rigidbody*> Bodies(Scenario& s) { return s.Object("Player").GetComponentsInChildren<Rigidbody>(false); }

// The character's momentum along a direction, over all its bodies (the hands included).
float Momentum(Scenario& s, const Vector3& direction) {
  float p = 0.0f;
  for (Rigidbody* b : Bodies(s)) p += b->mass * Vector3::Dot(b->velocity(), direction);
  return p;
}

// What the contacts with anything outside the character (here the ground under its feet) gave
// it along a direction in the last step: at each point, the normal impulse along the normal
// and the friction impulses along their directions, taken on the character's side.
float ContactImpulse(Scenario& s, const Vector3& direction) {
  const std::vector<Rigidbody*> bodies = Bodies(s);
  const auto own = [&bodies](const btCollisionObject* o) {
    return std::find(bodies.begin(), bodies.end(), CollisionObjectOwner::Body(*o)) != bodies.end();
  };
  const btVector3 d(direction.x, direction.y, direction.z);
  btDispatcher& dispatcher = *s.scene().System<PhysicsWorld>().bulletWorld().getDispatcher();
  float p = 0.0f;
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
    const bool first = own(m.getBody0());
    if (first == own(m.getBody1())) continue;
    const float side = first ? 1.0f : -1.0f;  // the normal points from the second body to the first
    for (int k = 0; k < m.getNumContacts(); ++k) {
      const btManifoldPoint& c = m.getContactPoint(k);
      p += side * (c.m_appliedImpulse * c.m_normalWorldOnB.dot(d) +
                   c.m_appliedImpulseLateral1 * c.m_lateralFrictionDir1.dot(d) +
                   c.m_appliedImpulseLateral2 * c.m_lateralFrictionDir2.dot(d));
    }
  }
  return p;
}

TEST(RagdollPunchTest, TheStrikePushesTheHandAndTheTorsoForward) {
  Scenario s("ragdoll_lab");
  s.Seconds(1.0f);
  const float punchForce = Controller(s).punchForce;
  s.SetAxis("e", 1.0f);
  s.Frames(3);
  s.SetAxis("e", 0.0f);
  s.Frames(1);  // the release; its impulses act in the next physics step

  const Vector3 forward = RootTransform(s).forward();
  // Level, so the weight and the feet's press, both straight down, have no share along it.
  const Vector3 level = Vector3::Normalize(Flat(forward));
  const float before = Momentum(s, forward);
  const float levelBefore = Momentum(s, level);
  s.runner().FixedStep();
  const float gain = Momentum(s, forward) - before;
  EXPECT_GT(gain, 1.5f * punchForce);
  // Joints pass the impulses on within the body. The ground's friction on the feet may take
  // some or give some (the legs push the feet back as the torso lunges); less what it gave,
  // the gain is the strike's alone.
  const float strike = Momentum(s, level) - levelBefore - ContactImpulse(s, level);
  EXPECT_LT(strike, 2.0f * punchForce + 0.05f);
}

}  // namespace
}  // namespace tumble::test
