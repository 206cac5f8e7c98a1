// The strike of a punch on the real rig: its release pushes the hand and the torso forward,
// each by an impulse of the punch force.
#include <gtest/gtest.h>

#include "RagdollLab.h"

namespace tumble::test {
namespace {

// The character's momentum along a direction, over all its bodies (the hands included).
float Momentum(Scenario& s, const Vector3& direction) {
  float p = 0.0f;
  for (Rigidbody* b : s.Object("Player").GetComponentsInChildren<Rigidbody>(false)) {
    p += b->mass * Vector3::Dot(b->velocity(), direction);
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

  // Joints pass the impulses on within the body, and the feet's friction takes a little.
  const Vector3 forward = RootTransform(s).forward();
  const float before = Momentum(s, forward);
  s.runner().FixedStep();
  const float gain = Momentum(s, forward) - before;
  EXPECT_GT(gain, 1.5f * punchForce);
  EXPECT_LT(gain, 2.0f * punchForce + 0.5f);
}

}  // namespace
}  // namespace tumble::test
