#pragma once

#include <cstdint>
#include <cstring>

#include <btBulletDynamicsCommon.h>

namespace tumble::bench {

// FNV-1a over the bits of every rigid body's transform and velocities: two builds whose physics
// agree bit for bit give the same hash.
inline std::uint64_t StateHash(const btDiscreteDynamicsWorld& world) {
  std::uint64_t hash = 14695981039346656037ull;
  auto add = [&hash](const btVector3& v) {
    for (int k = 0; k < 3; ++k) {
      std::uint32_t bits;
      std::memcpy(&bits, &v[k], sizeof bits);
      for (int b = 0; b < 4; ++b) hash = (hash ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
    }
  };
  for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
    const btRigidBody* body = btRigidBody::upcast(world.getCollisionObjectArray()[i]);
    if (body == nullptr) continue;
    const btTransform& t = body->getWorldTransform();
    for (int r = 0; r < 3; ++r) add(t.getBasis()[r]);
    add(t.getOrigin());
    add(body->getLinearVelocity());
    add(body->getAngularVelocity());
  }
  return hash;
}

}  // namespace tumble::bench
