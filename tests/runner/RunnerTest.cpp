/*
 * Plays the runner scene through queued pointer events and simulated time, and checks the start
 * wait, steering, jumping, the return to the start and the ride on a lollipop. Each test gets a
 * fresh RunnerCourse fixture, whose Scenario has just loaded the scene and so begins inside the
 * first start wait. Tests that need a free runner call Release() first. Input helpers only queue
 * events, which take effect when a frame runs. What must be seen between frames is caught by the
 * afterFixedStep hook.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/Rigidbody.h"
#include "runner/PlayerControl.h"
#include "runner/TapScreenForPayer.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

// The paths have to match the object names in the runner scene.
const std::string kSolo = "Solo";
const std::string kRunner = "Solo/Runner Course/Guy 1 Player";
const std::string kFloor = "Solo/Runner Course/Floor";
const std::string kSurface = "Solo/Runner Course/Canvas/TouchSurface";
// Where the scene puts the runner; the expected positions below are counted from here.
constexpr float kStartX = 1.77f;
constexpr float kStartY = 0.02f;

// Queues the event and returns; a frame has to run before anything reacts to it.
void Pointer(PointerEventType type, float x, float y) { Input::System().QueuePointerEvent({0, type, x, y}); }

// One drag across the touch surface, pressed at the screen's middle, in the next frame.
void Drag(Scenario& s, float dx, float dy = 0.0f) {
  Pointer(PointerEventType::Down, 640, 400);
  Pointer(PointerEventType::Move, 640 + dx, 400 + dy);
  // Lifted where the move ended, so the release adds no further way to the drag.
  Pointer(PointerEventType::Up, 640 + dx, 400 + dy);
  s.Frames(1);
}

// Each test makes a new one, so no position, flag or field changed by one test reaches the next.
// The accessors look their components up at each call and show the current state.
class RunnerCourse : public ::testing::Test {
 protected:
  // floorZ() and the lookup of the runner both read s, so s must stay declared before the other
  // two members.
  RunnerCourse() : s("runner"), runnerObject(s.Object(kRunner)), floorStartZ(floorZ()) {}

  // By reference: a lollipop that carries the runner moves it out of its path.
  Transform& runner() { return runnerObject.transform(); }
  Rigidbody& body() { return *runnerObject.GetComponent<Rigidbody>(); }
  float floorZ() { return s.Object(kFloor).transform().position().z; }
  // The flag kept by PlayerControl, not a test of height: it can still be true in the first moment
  // of a jump.
  bool atEarth() { return runnerObject.GetComponent<PlayerControl>()->isAtEarth; }
  bool running() { return runnerObject.GetComponentInChildren<Animator>()->GetBool("run"); }
  // Switches the solo screen off and on, as leaving for the mode selection and coming back does.
  void EnterSolo() {
    // No frame runs between the two calls or after them, so a check straight after EnterSolo()
    // sees what the start itself did.
    s.Object(kSolo).SetActive(false);
    s.Object(kSolo).SetActive(true);
  }
  // Released from the start wait and standing on the floor.
  void Release() {
    // 4.5 s covers the 4 s wait with some room. gtest's ASSERT macros need a function that returns
    // void, which this one has to remain.
    ASSERT_TRUE(s.RunUntil(4.5f, [&] { return !body().isKinematic; }));
    // Gives the body time to settle on the floor and the contact time to set the flag.
    s.Seconds(0.5f);
    ASSERT_TRUE(atEarth());
  }

  Scenario s;
  GameObject& runnerObject;
  // Where the floor stands as the scene loads, before any physics step.
  const float floorStartZ;
};

TEST_F(RunnerCourse, EachStartResetsTheFloorAndHoldsTheRunnerForFourSeconds) {
  // Loading the scene with the solo screen on started the first run.
  EXPECT_TRUE(body().isKinematic);
  EXPECT_FALSE(running());
  // Just short of the 4 s wait; the 0.2 s further down carries the run just past it.
  s.Seconds(3.9f);
  EXPECT_TRUE(body().isKinematic);
  EXPECT_FLOAT_EQ(runner().position().y, kStartY) << "held in place";
  // 3.9 s at 7 units a second are 27.3 units, with 0.2 allowed for the steps at either end.
  EXPECT_LT(floorZ(), floorStartZ - 3.9f * 7 + 0.2f) << "the floor streams during the wait";
  s.Seconds(0.2f);
  EXPECT_FALSE(body().isKinematic);
  EXPECT_TRUE(running());

  s.Seconds(2.0f);
  EnterSolo();
  EXPECT_FLOAT_EQ(floorZ(), floorStartZ) << "the floor is back at its start before the wait";
  EXPECT_TRUE(body().isKinematic);
  EXPECT_FALSE(running());
  const double firstStart = Time::time;
  s.Seconds(2.0f);
  // The starts are 2 s apart, so their calls are due 4 s and 6 s after the first. A second start
  // that cancelled or moved the first call would release the runner only at 6 s and fail the check
  // below.
  EnterSolo();  // a second start within the wait
  ASSERT_TRUE(s.RunUntil(3.0f, [&] { return !body().isKinematic; }));
  EXPECT_NEAR(Time::time - firstStart, 4.0, 0.05) << "released by the first start's call";
  // The second start's call comes 2 s later and sets the same state again.
  s.Seconds(2.1f);
  // Now about 6.1 s after the first start, so the second call has come as well and changed
  // nothing.
  EXPECT_FALSE(body().isKinematic);
  EXPECT_TRUE(running());
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(RunnerCourse, DraggingMovesTheRunnerAUnitPerHundredPixelsWithinTheBounds) {
  Release();
  struct Case {
    const char* what;
    float dx, dy;
    float x;
  };
  // The cases build on each other and must keep their order. After "far right" the runner is at
  // 6.12, not at 2.27 + 10 = 12.27, so 10 px back show at once as 6.02; counted from the unbounded
  // sum, it would still stand at the bound.
  const Case cases[] = {
      {"100 px right, 1 unit right", 100, 0, kStartX + 1},
      {"50 px left", -50, 0, kStartX + 0.5f},
      {"only up and down: no sideways move", 0, 150, kStartX + 0.5f},
      {"far right stops at the bound", 1000, 0, 6.12f},
      {"and back leaves it at once", -10, 0, 6.02f},
      {"far left stops at the other bound", -2000, 0, -2.58f},
      {"and back again", 10, 0, -2.48f},
  };
  for (const Case& c : cases) {
    // Empties the captured log so that the text found below comes from this drag.
    Debug::ClearCapture();
    const Vector3 before = runner().position();
    Drag(s, c.dx, c.dy);
    EXPECT_NEAR(runner().position().x, c.x, 1e-5f) << c.what;
    EXPECT_NEAR(runner().position().z, before.z, 1e-3f) << c.what;
    if (c.dx != 0) {
      // The log gives the delta in whole pixels, hence the cast.
      EXPECT_TRUE(Debug::Contains("eventData.delta.x = " + std::to_string(static_cast<int>(c.dx)))) << c.what;
    }
  }
  // However far the drag, never past a bound (up to the physics' rounding of the pose).
  Drag(s, 5000);
  EXPECT_NEAR(runner().position().x, 6.12f, 1e-5f);
  Drag(s, -5000);
  EXPECT_NEAR(runner().position().x, -2.58f, 1e-5f);
}

// Covers both sides of the division: a bad deltaMove with a good drag, and a good deltaMove with a
// bad drag. Each must leave one error and no move.
TEST_F(RunnerCourse, ADragThatIsNoNumberOrADeltaMoveOfZeroIsIgnoredWithOneLine) {
  Release();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float deltaMove;
    float dx;
  };
  // 1000 px over 1e-38 would be 1e41, beyond the float range of about 3.4e38, so two finite values
  // still give an infinite move. An infinite deltaMove would give a finite move of 0 and is
  // refused all the same.
  const Case cases[] = {
      {"deltaMove 0", 0, 100}, {"deltaMove NaN", kNaN, 100},
      {"deltaMove infinite", kInf, 100}, {"deltaMove so small the move overflows", 1e-38f, 1000},
      {"a drag that is no number", 100, kNaN}, {"an infinite drag", 100, kInf},
  };
  for (const Case& c : cases) {
    // Set for each case, as the field keeps the previous case's value; the last two go back to a
    // valid 100.
    s.Get<TapScreenForPayer>(kSurface).deltaMove = c.deltaMove;
    Debug::ClearCapture();
    const float x = runner().position().x;
    Drag(s, c.dx);
    EXPECT_EQ(Debug::CountErrors(), 1u) << c.what;
    EXPECT_TRUE(Debug::Contains("drag of")) << c.what;
    EXPECT_FALSE(Debug::Contains("eventData.delta.x")) << c.what;
    // Compared exactly: the position must not change even by rounding.
    EXPECT_EQ(runner().position().x, x) << c.what;
  }
  EXPECT_TRUE(s.AllFinite());
}

TEST_F(RunnerCourse, ATapAddsTheJumpForOneStepWhateverTheMassOnlyOnTheGround) {
  // During the wait the body is kinematic: a tap leaves it where it is.
  s.Click(kSurface);
  s.Seconds(0.5f);
  EXPECT_FLOAT_EQ(runner().position().y, kStartY);
  Release();

  float vy = 0.0f;
  // Reads the speed after each physics step, since the peak lasts one step and gravity lowers it
  // from the next one on.
  s.runner().afterFixedStep = [&] { vy = body().velocity().y; };
  // Read from the scene, so the expected speed follows a change of the value there.
  const float upImpulse = s.Field(kSurface, "TapScreenForPayer", "upImpulse").get<float>();
  // The same expected speed for both masses shows that the tap acts as an acceleration; as a force
  // it would give the heavier body a tenth.
  for (float mass : {1.0f, 10.0f}) {
    s.SetField(kRunner, "Rigidbody", "mass", mass);
    s.Seconds(0.1f);
    ASSERT_TRUE(atEarth());
    s.Click(kSurface);
    s.Frames(1);
    EXPECT_TRUE(atEarth()) << "the tap itself leaves the flag";
    ASSERT_TRUE(s.RunUntil(0.1f, [&] { return vy > 1.0f; }));
    // The acceleration acts for one step, against one step of gravity.
    EXPECT_NEAR(vy, upImpulse * 0.02f - 9.81f * 0.02f, 0.05f) << "mass " << mass;
    // Both conditions are needed: the flag alone may still be set as the jump begins, and the
    // speed alone is also near zero at the top of the jump.
    ASSERT_TRUE(s.RunUntil(3.0f, [&] { return atEarth() && vy > -0.1f && vy < 0.1f; }));
  }

  // Off the ground a tap does nothing.
  s.Seconds(0.3f);
  // Cleared by hand while the runner still stands on the floor, so only the flag can hold the jump
  // back.
  runnerObject.GetComponent<PlayerControl>()->isAtEarth = false;
  s.Click(kSurface);
  s.Seconds(0.2f);
  EXPECT_LT(runner().position().y, 0.05f);
  // The hook refers to the local vy, while s lives on until the fixture is destroyed, so it has to
  // go before the test returns.
  s.runner().afterFixedStep = nullptr;
}

TEST_F(RunnerCourse, ADragEndsWithoutAJump) {
  Release();
  Pointer(PointerEventType::Down, 640, 400);
  Pointer(PointerEventType::Move, 700, 400);
  // The frame between move and release makes the pointer go up in a later frame than the drag,
  // unlike in Drag().
  s.Frames(1);
  Pointer(PointerEventType::Up, 700, 400);
  s.Seconds(0.5f);
  // 60 px to the right are 0.6 units.
  EXPECT_NEAR(runner().position().x, kStartX + 0.6f, 1e-5f);
  EXPECT_LT(runner().position().y, 0.05f) << "no jump at the end of the drag";
  EXPECT_TRUE(atEarth());
}

TEST_F(RunnerCourse, LeavingTheGroundClearsTheFlagAndPlaysTheJumpThenLandingSetsIt) {
  Release();
  Animator& model = s.Get<Animator>(kRunner + "/Model");
  ASSERT_EQ(model.GetCurrentStateName(), "Run");
  s.Click(kSurface);
  ASSERT_TRUE(s.RunUntil(0.2f, [&] { return !atEarth(); })) << "the contact with the floor ended";
  // The contact clears the flag during the frame; the animator gets one more to change its state.
  s.Frames(1);
  EXPECT_EQ(model.GetCurrentStateName(), "Jump");
  EXPECT_TRUE(s.RunUntil(2.0f, [&] { return atEarth(); })) << "landed";
  EXPECT_TRUE(s.RunUntil(1.0f, [&] { return model.GetCurrentStateName() == "Run"; }));
}

TEST_F(RunnerCourse, AVolumePutsTheRunnerBackAtItsStartAtRestWhileTheFloorStreams) {
  Release();
  // Moves it sideways to 0.27, so that the return to the starting x can be seen as well.
  Drag(s, -150);
  body().SetVelocity({0, 0, -6});  // knocked back, towards the volume behind it
  Vector3 position;
  Vector3 velocity;
  bool back = false;
  // Keeps the pose of the first step after the log line and ignores later ones, as further steps
  // could change the position and speed before the frame ends.
  s.runner().afterFixedStep = [&] {
    if (back || !Debug::Contains("ToStartPos")) return;
    back = true;
    position = runner().position();
    velocity = body().velocity();
  };
  const float floorBefore = floorZ();
  ASSERT_TRUE(s.RunUntil(2.0f, [&] { return back; }));
  // Drops the hook, which refers to locals of this test.
  s.runner().afterFixedStep = nullptr;
  EXPECT_EQ(position, (Vector3{kStartX, kStartY, 0})) << "where it was made";
  EXPECT_EQ(velocity, Vector3::Zero());
  // The return must not reset the floor as a new start does.
  EXPECT_LT(floorZ(), floorBefore - 1.0f) << "the floor goes on streaming";
  s.Seconds(0.5f);
  EXPECT_NEAR(runner().position().z, 0.0f, 1e-3f) << "and stays there";
  EXPECT_EQ(Debug::CountErrors(), 0u);
}


TEST_F(RunnerCourse, ALollipopCarriesTheRunnerAlongAndLetsItGoUpright) {
  // The second lollipop reaches the runner 24 s in, its ball swinging through the right lane.
  s.Seconds(23.5f);
  // Puts it in the ball's way directly rather than by a drag, keeping its height; the speed is
  // cleared so that it waits there.
  runner().SetPosition({4.2f, runner().position().y, 0});
  body().SetVelocity(Vector3::Zero());
  const std::string ball = "Solo/Runner Course/Floor/Lollipop 2/Pivot/Sphere";
  Transform& sphere = s.Object(ball).transform();
  ASSERT_TRUE(s.RunUntil(1.5f, [&] { return runner().parent() == &sphere; })) << "caught by the ball";
  // Taken at the catch, in world axes. The check after 0.2 s allows some drift from it, but not a
  // runner left behind.
  const Vector3 offset = runner().position() - sphere.position();
  s.Seconds(0.2f);
  EXPECT_LT((runner().position() - sphere.position() - offset).magnitude(), 1.5f) << "it rides along with the ball";
  // With the 0.2 s already spent, this window reaches 0.5 s after the catch, enough for the 0.4 s
  // hold.
  ASSERT_TRUE(s.RunUntil(0.3f, [&] { return runner().parent() == nullptr; })) << "let go at the scene root";
  EXPECT_LT(Quaternion::Angle(runner().rotation(), Quaternion::Identity()), 0.5f)
      << "the ball stays level as it swings: the runner is not left leaning";
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

}  // namespace
}  // namespace tumble::test
