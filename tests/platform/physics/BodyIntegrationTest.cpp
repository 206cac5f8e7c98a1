// The inline per-body integration against Bullet's own out-of-line functions, to the bit.

#include "platform/physics/BodyIntegration.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

namespace tumble::test {
namespace {

constexpr btScalar kStep = btScalar(0.02);

// Comparing bytes tells 0 from -0, which == would not. Only three scalars are compared, because
// the fourth one in a btVector3 is padding here and need not agree.
bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(&a[0], &b[0], 3 * sizeof(btScalar)) == 0; }

bool SameBits(const btMatrix3x3& a, const btMatrix3x3& b) {
  return SameBits(a[0], b[0]) && SameBits(a[1], b[1]) && SameBits(a[2], b[2]);
}

bool SameBits(const btTransform& a, const btTransform& b) {
  return SameBits(a.getBasis(), b.getBasis()) && SameBits(a.getOrigin(), b.getOrigin());
}

// Prints six decimals, so two vectors that differ only in their last bits can look alike in a
// failure message.
std::string Text(const btVector3& v) {
  return std::to_string(v.x()) + " " + std::to_string(v.y()) + " " + std::to_string(v.z());
}

struct BodyCase {
  const char* name;
  btQuaternion rotation;
  // Diagonal of the inverse inertia in the body's own frame; a zero means that no torque can turn
  // the body about that axis.
  btVector3 inverseInertia;
  btVector3 angularVelocity;
  btVector3 linearVelocity;
};

// Every branch of the matrix-to-quaternion conversion (positive trace, and each diagonal
// element the largest), of the integration (resting, Taylor series below 0.001 rad/s, sine
// above it, clamped beyond a quarter turn per step), signed zeros and an axis without inertia.
std::vector<BodyCase> Cases() {
  // Three different values, since with equal ones the gyroscopic term would vanish and swapped
  // axes would go unnoticed.
  const btVector3 inertia(10, 5, 2.5);
  return {
      {"identity at rest", btQuaternion::getIdentity(), inertia, btVector3(0, 0, 0), btVector3(0, 0, 0)},
      {"negative zeros", btQuaternion::getIdentity(), inertia, btVector3(-0.f, 0, -0.f), btVector3(-0.f, -0.f, 0)},
      {"slow, Taylor series", btQuaternion(btVector3(1, 2, 3).normalized(), 0.3f), inertia, btVector3(2e-4f, -1e-4f, 3e-4f),
       btVector3(0.1f, -0.2f, 0.3f)},
      {"turning", btQuaternion(btVector3(-1, 0.5f, 2).normalized(), 1.1f), inertia, btVector3(1.5f, -2.25f, 3.125f),
       btVector3(1, 2, -3)},
      {"half turn about x", btQuaternion(btVector3(1, 0, 0), 3.0f), inertia, btVector3(0.7f, 4, -1), btVector3(0, -9.81f, 0)},
      {"half turn about y", btQuaternion(btVector3(0, 1, 0), 2.9f), inertia, btVector3(-3, 0.2f, 0.9f), btVector3(5, 0, 0)},
      {"half turn about z", btQuaternion(btVector3(0, 0, 1), 3.1f), inertia, btVector3(0.01f, 0.02f, -6), btVector3(0, 0, 1)},
      {"beyond the motion clamp", btQuaternion(btVector3(1, 1, 0).normalized(), 2.0f), inertia, btVector3(80, -60, 45),
       btVector3(-20, 30, 10)},
      {"an axis without inertia", btQuaternion(btVector3(0, 1, 1).normalized(), 0.8f), btVector3(4, 0, 1),
       btVector3(2, 1, -0.5f), btVector3(0, 0, 0)},
  };
}

std::unique_ptr<btRigidBody> MakeBody(const BodyCase& c) {
  // A body stores only a pointer to its shape and does not own it, so the shape is static to
  // outlive every body made here.
  static btSphereShape shape(0.5f);
  auto body = std::make_unique<btRigidBody>(btScalar(2), nullptr, &shape, btVector3(1, 1, 1));
  // Replaces the inverse inertia that the constructor derived from the placeholder (1, 1, 1).
  body->setInvInertiaDiagLocal(c.inverseInertia);
  body->setWorldTransform(btTransform(c.rotation, btVector3(0.25f, 1.5f, -3)));
  // The world tensor is computed from the local inverse inertia and the rotation, so this must
  // come after both are set.
  body->updateInertiaTensor();
  body->setAngularVelocity(c.angularVelocity);
  body->setLinearVelocity(c.linearVelocity);
  return body;
}

TEST(BodyIntegration, GyroscopicTermEqualsBulletsToTheBit) {
  for (const BodyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The body is only read here, so one instance can serve both computations.
    const auto body = MakeBody(c);
    const btVector3 ours = GyroscopicImpulseImplicitBody(*body, kStep);
    const btVector3 bullets = body->computeGyroscopicImpulseImplicit_Body(kStep);
    EXPECT_TRUE(SameBits(ours, bullets)) << Text(ours) << " against " << Text(bullets);
  }
}

TEST(BodyIntegration, IntegrationEqualsBulletsToTheBit) {
  for (const BodyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Two equal bodies, each moved by its own code and never synchronised, so a difference in one
    // step carries into the next.
    const auto ours = MakeBody(c);
    const auto bullets = MakeBody(c);
    // A few steps, so each starts from a basis the integration itself made.
    for (int step = 0; step < 3; ++step) {
      IntegrateMovingBody(*ours, kStep);
      btTransform predicted;
      // Predicting leaves the body where it is; proceedToTransform then moves it, stores the
      // interpolation state and refreshes the world inertia tensor. IntegrateMovingBody has to
      // match all of these effects, hence the checks below.
      bullets->predictIntegratedTransform(kStep, predicted);
      bullets->proceedToTransform(predicted);
      // Fatal on purpose: once the bodies differ, later steps would only repeat the same failure.
      ASSERT_TRUE(SameBits(ours->getWorldTransform(), bullets->getWorldTransform())) << "step " << step;
      ASSERT_TRUE(SameBits(ours->getInterpolationWorldTransform(), bullets->getInterpolationWorldTransform()));
      ASSERT_TRUE(SameBits(ours->getInterpolationLinearVelocity(), bullets->getInterpolationLinearVelocity()));
      ASSERT_TRUE(SameBits(ours->getInterpolationAngularVelocity(), bullets->getInterpolationAngularVelocity()));
      ASSERT_TRUE(SameBits(ours->getInvInertiaTensorWorld(), bullets->getInvInertiaTensorWorld()));
      // Repeats the gyroscopic comparison on the rotation that the integration produced, not just
      // on the starting one.
      ASSERT_TRUE(SameBits(GyroscopicImpulseImplicitBody(*ours, kStep),
                           bullets->computeGyroscopicImpulseImplicit_Body(kStep)));
    }
  }
}

}  // namespace
}  // namespace tumble::test
