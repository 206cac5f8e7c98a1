/*
 * Checks that a handler which reads an unset or destroyed reference, or indexes past the end of a
 * list, is cut short with a logged error while the frame carries on. Stepper counts its steps
 * before and after the risky reads, so the two counters show how far Update got. The tests run
 * frames through a SceneRunner and read the messages from Debug's capture, which is static and
 * therefore cleared in SetUp and again before a step whose messages matter.
 */
#include <gtest/gtest.h>

#include "platform/core/Debug.h"
#include "platform/core/List.h"
#include "platform/core/Ref.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeRegistry.h"

namespace tumble {
namespace {

// Takes three steps per Update; the middle one reads a reference that may be missing.
class Stepper : public Component {
 public:
  Ref<GameObject> target;
  List<float> values;
  int index = 0;
  // Equal to lastSteps as long as no Update was cut short; each interrupted one leaves it one
  // further ahead.
  int firstSteps = 0;
  int lastSteps = 0;

  // The order matters to the tests: target is written before values is indexed, so a bad index
  // still leaves the target's name changed.
  void Update() override {
    ++firstSteps;
    target->name = "touched";
    (void)values[static_cast<size_t>(index)];
    ++lastSteps;
  }

  static void Reflect(TypeBuilder<Stepper>& t) {
    t.Field("target", &Stepper::target).Field("values", &Stepper::values).Field("index", &Stepper::index);
  }
};

class MissingReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error line is expected to contain this type name.
    TypeRegistry::Instance().Register<Stepper>("Stepper");
    Time::Reset();
    Debug::ClearCapture();
  }
};

TEST_F(MissingReferenceTest, UnsetReferenceEndsTheHandlerWithOneLineAndNextPassRuns) {
  SceneRunner runner(std::make_unique<Scene>());
  GameObject& o = runner.scene().CreateGameObject("Holder");
  auto* s = o.AddComponent<Stepper>();
  GameObject& other = runner.scene().CreateGameObject("Other");
  // Refers to its own object and has one value for index 0, so its Update runs to the end beside
  // the failing one.
  other.AddComponent<Stepper>()->target = &other;
  other.GetComponent<Stepper>()->values = {1.0f};

  runner.Frame(1.0f / 60);
  EXPECT_EQ(s->firstSteps, 1);  // steps before the fault stay done
  EXPECT_EQ(s->lastSteps, 0);
  EXPECT_EQ(other.GetComponent<Stepper>()->lastSteps, 1);  // other handlers still run
  ASSERT_EQ(Debug::CountErrors(), 1u);
  const std::string line = Debug::Captured().back().text;
  EXPECT_NE(line.find("Stepper"), std::string::npos) << line;
  EXPECT_NE(line.find("Holder"), std::string::npos) << line;
  EXPECT_NE(line.find("'target' is not set"), std::string::npos) << line;

  // The fault ends one call, not the component: Update is tried again, fails again and logs a
  // second error.
  runner.Frame(1.0f / 60);
  EXPECT_EQ(s->firstSteps, 2);
  EXPECT_EQ(Debug::CountErrors(), 2u);
}

TEST_F(MissingReferenceTest, DestroyedReferenceAndIndexPastTheListAreCaughtTheSameWay) {
  SceneRunner runner(std::make_unique<Scene>());
  GameObject& o = runner.scene().CreateGameObject("Holder");
  auto* s = o.AddComponent<Stepper>();
  GameObject& gone = runner.scene().CreateGameObject("Gone");
  s->target = &gone;
  s->values = {1.0f, 2.0f};
  runner.Frame(1.0f / 60);
  EXPECT_EQ(s->lastSteps, 1);
  EXPECT_EQ(gone.name, "touched");

  Component::Destroy(&gone);
  runner.Frame(1.0f / 60);  // destroyed at the end of this frame
  // Cleared once the object is gone, so the message looked for must come from the next frame, the
  // first to begin with a dead reference.
  Debug::ClearCapture();
  runner.Frame(1.0f / 60);
  EXPECT_TRUE(Debug::Contains("'target' has been destroyed"));
  EXPECT_FALSE(static_cast<bool>(s->target));

  GameObject& back = runner.scene().CreateGameObject("Back");
  s->target = &back;
  // One past the last valid index, as the list holds entries 0 and 1. The target is valid again,
  // so the index is the sole fault.
  s->index = 2;
  Debug::ClearCapture();
  runner.Frame(1.0f / 60);
  EXPECT_TRUE(Debug::Contains("index 2 is outside 'values' of 2 entries")) << Debug::Captured().back().text;
  EXPECT_EQ(back.name, "touched");
}

}  // namespace
}  // namespace tumble
