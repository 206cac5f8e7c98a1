/*
 * Prints a dropped ball's height and vertical velocity after each of at most 60 steps, and stops
 * at the first recorded contact once its details are printed. It asserts nothing; the output is
 * for reading.
 */
#include "PhysicsTest.h"
#include "ContactRecorder.h"
#include <cstdio>
namespace tumble::test {
TEST_F(PhysicsTest, Dbg) {
  GameObject& ground = Ground();
  Rigidbody& ball = Ball("Ball", {0, 2, 0});
  auto* log = ball.gameObject().AddComponent<ContactRecorder>();
  for (int i = 0; i < 60; ++i) {
    Step();
    printf("%d y %.3f vy %.3f entries %zu\n", i, ball.position().y, ball.velocity().y, log->entries.size());
    if (!log->entries.empty()) { auto& c = log->entries[0].collision; printf("  other %s pts %zu p %.3f %.3f %.3f sep %.3f\n", c.gameObject->name.c_str(), c.contacts.size(), c.contacts[0].point.x, c.contacts[0].point.y, c.contacts[0].point.z, c.contacts[0].separation); break; }
  }
  (void)ground;
}
}
