/*
 * Runs timed input scripts against the real input map and checks what game code would read in each
 * frame. A script is parsed from JSON, Apply hands over the events that are due, and Input::Update
 * then turns them into axis values, button edges, pointer events and clicks. The fixture keeps a
 * frame counter from which game time is computed, so tests can stop just before an event and look
 * at the frames on both sides of it. Device events are fed through SdlEventFeed to see how they
 * mix with scripted ones. Broken scripts must fail while loading, before a frame runs.
 */
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "InputFixture.h"
#include "SdlEventFeed.h"
#include "platform/input/InputLoadError.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputSystem.h"

namespace tumble {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class ScriptedInput : public InputFixture {
 protected:
  // Parses against the live map, because axis names and value ranges are checked at load. The map
  // that SetUp loads must therefore be in place first.
  InputScript Script(const std::string& text) { return InputScript::Parse(text, "run.json", Input::System().map()); }

  // The app's order: script, then Update, then the frame reads; game time is the frame's start.
  void Frame(InputScript& script) {
    // Time is the frame count times the step, not a running sum, so rounding errors do not build
    // up. Frame 30 starts at about 0.5 s.
    script.Apply(static_cast<double>(frame) * kDt);
    Input::Update(kDt);
    ++frame;
  }
  // Stops before the frame that starts at the given time, so an event due at that moment is still
  // waiting. For 0.5 it runs frames 0 to 29, and the next Frame call is the one that delivers the
  // event. The 1e-9 keeps a start time that rounds slightly low from costing an extra frame.
  void RunUntil(InputScript& script, double seconds) {
    while (static_cast<double>(frame) * kDt < seconds - 1e-9) Frame(script);
  }

  // Returns the parse error's text, or a sentence that does not start with "run.json", so a script
  // that wrongly loads fails the caller's first check.
  std::string LoadError(const std::string& text) {
    try {
      Script(text);
    } catch (const InputLoadError& e) {
      return e.what();
    }
    return "(loaded without an error)";
  }

  // Index of the next frame to run. gtest builds a new fixture object for each test, so each one
  // starts at time 0.
  int frame = 0;
};

TEST_F(ScriptedInput, AxisValuesHoldUntilChangedAndSmoothByTheAxisRules) {
  InputScript script = Script(R"([
    {"t": 0.5, "axis": "Vertical", "value": 1},
    {"t": 2.0, "axis": "Vertical", "value": 0},
    {"t": 2.5, "axis": "Mouse X", "value": 4},
    {"t": 3.0, "axis": "Vertical", "value": null}
  ])");
  // S stays held for the whole test, so raw Vertical is -1 whenever the script is not in control
  // of the axis.
  SdlEventFeed::KeyDown(SDLK_s);

  RunUntil(script, 0.5);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), -1.0f) << "the keyboard rules until the script sets the axis";

  Frame(script);  // the frame starting at t = 0.5
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
  // Snap drops the old -1 to 0 when the direction flips, and one frame at sensitivity 3 then adds
  // 3 / 60 = 0.05. Without the snap the value would be about -0.95.
  EXPECT_NEAR(Input::GetAxis("Vertical"), 0.05f, 1e-5f) << "snaps from the keyboard's -1 and rises";
  RunUntil(script, 2.0);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f) << "held for 1.5 s with no further events, keyboard shut out";
  // At 0.05 a frame the value reaches 1 after 20 frames, long before this check, and stays clamped
  // there.
  EXPECT_EQ(Input::GetAxis("Vertical"), 1.0f);

  Frame(script);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
  // Gravity is 3 per second, so one frame takes 3 / 60 = 0.05 off the full value of 1.
  EXPECT_NEAR(Input::GetAxis("Vertical"), 0.95f, 1e-5f) << "falls back at gravity";
  EXPECT_TRUE(Input::GetButtonUp("Vertical"));

  RunUntil(script, 2.9);
  // The value comes back as written: the axis has a sensitivity of 0.1, but 4 is not scaled to
  // 0.4.
  EXPECT_EQ(Input::GetAxis("Mouse X"), 4.0f) << "a scripted mouse value holds too";
  EXPECT_FALSE(script.finished());

  RunUntil(script, 3.0);
  Frame(script);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), -1.0f) << "null hands the axis back to the held S key";
  EXPECT_TRUE(script.finished());
}

TEST_F(ScriptedInput, TapShorterThanAFrameIsSeenForOneFrame) {
  // Frame 59 starts at about 0.983 s and frame 60 at 1.0 s, so both events fall due together in
  // frame 60. If only the last value counted, the press would be lost. Instead the press shows in
  // frame 60 and the release waits for frame 61.
  InputScript script = Script(R"([{"t": 0.99, "axis": "Jump", "value": 1}, {"t": 0.995, "axis": "Jump", "value": 0}])");
  RunUntil(script, 1.0);
  EXPECT_FALSE(Input::GetButton("Jump"));
  Frame(script);
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  Frame(script);
  EXPECT_TRUE(Input::GetButtonUp("Jump"));
}

TEST_F(ScriptedInput, PointerEventsArriveInTheFrameTheyAreDue) {
  // An event without an id belongs to pointer 0, so the first two lines and the first "up" are
  // about the same pointer.
  InputScript script = Script(R"([
    {"t": 1.0, "pointer": "down", "x": 640, "y": 360},
    {"t": 1.0, "pointer": "move", "x": 700, "y": 350},
    {"t": 1.0, "pointer": "down", "x": 100, "y": 600, "id": 3},
    {"t": 1.5, "pointer": "up"},
    {"t": 1.5, "pointer": "up", "x": 120, "y": 610, "id": 3}
  ])");
  RunUntil(script, 1.0);
  EXPECT_THAT(Input::pointerEvents(), IsEmpty());

  Frame(script);
  EXPECT_THAT(Input::pointerEvents(), ElementsAre(PointerEvent{0, PointerEventType::Down, 640, 360},
                                                  PointerEvent{0, PointerEventType::Move, 700, 350},
                                                  PointerEvent{3, PointerEventType::Down, 100, 600}));
  EXPECT_EQ(Input::pointersDown(), (std::map<int, Vector2>{{0, {700, 350}}, {3, {100, 600}}}));
  // The mouse position follows pointer 0, even though the last event of this frame came from
  // pointer 3.
  EXPECT_EQ(Input::mousePosition(), Vector2(700, 350));
  EXPECT_FALSE(Input::GetButton("Fire1")) << "a scripted pointer presses no mouse button";

  Frame(script);
  // The event list covers one frame only, while the set of pointers that are down lasts until each
  // is lifted.
  EXPECT_THAT(Input::pointerEvents(), IsEmpty());
  EXPECT_EQ(Input::pointersDown().size(), 2u);

  RunUntil(script, 1.5);
  Frame(script);
  EXPECT_THAT(Input::pointerEvents(), ElementsAre(PointerEvent{0, PointerEventType::Up, 700, 350},
                                                  PointerEvent{3, PointerEventType::Up, 120, 610}))
      << "an up without a position lifts where the pointer was";
  EXPECT_THAT(Input::pointersDown(), IsEmpty());
}

TEST_F(ScriptedInput, ClicksArriveByPathInTheFrameTheyAreDue) {
  // Clicks name a UI object by its path and carry no position. Both are due in frame 30 and keep
  // their order in the script.
  InputScript script = Script(R"([{"t": 0.5, "click": "Canvas/Start/Play"}, {"t": 0.5, "click": "Canvas/Back", "id": 4}])");
  RunUntil(script, 0.5);
  EXPECT_TRUE(Input::System().clicks().empty());
  Frame(script);
  ASSERT_EQ(Input::System().clicks().size(), 2u);
  EXPECT_EQ(Input::System().clicks()[0].objectPath, "Canvas/Start/Play");
  EXPECT_EQ(Input::System().clicks()[1].pointerId, 4);
  Frame(script);
  EXPECT_TRUE(Input::System().clicks().empty()) << "a click is delivered once";
}

TEST_F(ScriptedInput, ScriptAndDevicePointersShareOneQueueInOrder) {
  InputScript script = Script(R"([{"t": 0, "pointer": "down", "x": 1, "y": 2, "id": 5}])");
  // Fed before Frame calls Apply, so the finger comes ahead of the scripted pointer in the queue.
  // Its position is a fraction of the screen: 0.5 of 1280 x 720 gives 640, 360.
  SdlEventFeed::Finger(SDL_FINGERDOWN, 1, 77, 0.5f, 0.5f);
  Frame(script);
  EXPECT_THAT(Input::pointerEvents(), ElementsAre(PointerEvent{1, PointerEventType::Down, 640, 360},
                                                  PointerEvent{5, PointerEventType::Down, 1, 2}));
}

TEST_F(ScriptedInput, BrokenScriptsFailAtLoadNamingPathAndExpectation) {
  struct Case {
    const char* text;
    const char* where;
    const char* expected;
  };
  // The leading number in each path is the event's index from 0. Pointer events are checked as a
  // sequence at load, so a second "down" for pointer 0 is refused at /1, as is a click while a
  // pointer is down. The value limit depends on the axis: Vertical takes -1 to 1, Mouse X takes
  // -1000 to 1000. The number 1e400 does not fit a double, so the JSON parser itself rejects it
  // and the message has no event path.
  const std::vector<Case> cases = {
      {R"({"t": 0})", "run.json: /: expected", "an array of events"},
      {R"([3])", "/0: expected", "an event object"},
      {R"([{"axis": "Jump", "value": 1}])", "/0/t: expected", "a number >= 0"},
      {R"([{"t": -1, "axis": "Jump", "value": 1}])", "/0/t: expected", "a number >= 0"},
      {R"([{"t": "soon", "axis": "Jump", "value": 1}])", "/0/t: expected", "the event time in seconds"},
      {R"([{"t": 2, "axis": "Jump", "value": 1}, {"t": 1, "axis": "Jump", "value": 0}])", "/1/t: expected",
       "in time order"},
      {R"([{"t": 0}])", "/0: expected", "one of \"axis\", \"pointer\" or \"click\""},
      {R"([{"t": 0, "axis": "Jump", "pointer": "down", "x": 0, "y": 0}])", "/0: expected", "one of"},
      {R"([{"t": 0, "axis": "Jump", "value": 1}, {"t": 1, "axis": "Sprint", "value": 1}])", "/1/axis: expected",
       "(\"Sprint\" is not one)"},
      {R"([{"t": 0, "axis": 4, "value": 1}])", "/0/axis: expected", "an axis or button name"},
      {R"([{"t": 0, "axis": "Jump"}])", "/0/value: expected", "raw value"},
      {R"([{"t": 0, "axis": "Vertical", "value": 1.5}])", "/0/value: expected", "from -1 to 1"},
      {R"([{"t": 0, "axis": "Vertical", "value": "up"}])", "/0/value: expected", "a number"},
      {R"([{"t": 0, "axis": "Vertical", "vaule": 1}])", "/0/vaule: expected", "\"vaule\" is not a field"},
      {R"([{"t": 0, "axis": "Vertical", "value": 1, "x": 3}])", "/0/x: expected", "no \"x\" on an axis event"},
      {R"([{"t": 0, "pointer": "press", "x": 1, "y": 1}])", "/0/pointer: expected", "\"down\", \"move\" or \"up\""},
      {R"([{"t": 0, "pointer": "down", "x": 1}])", "/0/y: expected", "a screen position"},
      {R"([{"t": 0, "pointer": "down", "x": 1, "y": 1, "value": 1}])", "/0/value: expected", "no \"value\""},
      {R"([{"t": 0, "pointer": "down", "x": 1, "y": 1, "id": -2}])", "/0/id: expected", "a pointer id"},
      {R"([{"t": 0, "pointer": "up"}])", "/0/pointer: expected", "(pointer 0 is not down)"},
      {R"([{"t": 0, "pointer": "move", "x": 1, "y": 1, "id": 2}])", "/0/pointer: expected", "(pointer 2 is not down)"},
      {R"([{"t": 0, "pointer": "down", "x": 1, "y": 1}, {"t": 1, "pointer": "down", "x": 1, "y": 1}])",
       "/1/pointer: expected", "(pointer 0 is already down)"},
      {R"([{"t": 0, "click": ""}])", "/0/click: expected", "the path of a UI object"},
      {R"([{"t": 0, "click": "Canvas/Play", "x": 3}])", "/0/x: expected", "no \"x\" on a click event"},
      {R"([{"t": 0, "pointer": "down", "x": 1, "y": 1}, {"t": 1, "click": "Canvas/Play"}])", "/1/click: expected",
       "(pointer 0 is down)"},
      {"[\n  {\"t\": 0 \"axis\": \"Jump\"}\n]", "run.json:2:", "syntax error"},
      // 1e38 is a float, but a mouse value that large turned the camera's angles infinite.
      {R"([{"t": 0, "axis": "Mouse X", "value": 1e38}])", "/0/value: expected", "from -1000 to 1000"},
      {R"([{"t": 0, "pointer": "down", "x": 1e39, "y": 1}])", "/0/x: expected", "from -100000 to 100000"},
      {R"([{"t": 1e400, "axis": "Jump", "value": 1}])", "run.json: ", "number overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string message = LoadError(c.text);
    EXPECT_THAT(message, StartsWith("run.json"));
    EXPECT_THAT(message, HasSubstr(c.where));
    EXPECT_THAT(message, HasSubstr(c.expected));
  }
}

TEST_F(ScriptedInput, LoadsFromAFileAgainstTheRealMap) {
  const std::string path = std::string(TUMBLE_BINARY_DIR) + "/input-script-test.json";
  // The leading comment line is part of the test, since standard JSON has no comments.
  std::ofstream(path) << R"(// comments are allowed
    [{"t": 0, "axis": "Fire1", "value": 1}, {"t": 0.25, "pointer": "down", "x": 3, "y": 4}])";
  // The map passed here is a temporary that is gone after this statement, so the script must not
  // hold on to it when it is applied below.
  InputScript script = InputScript::LoadFile(path, InputMap::LoadFile(RealMapPath()));
  std::remove(path.c_str());
  EXPECT_EQ(script.size(), 2u);
  // Gives the time of the last event in the script, here the pointer press at 0.25 s, before any
  // event has been applied.
  EXPECT_DOUBLE_EQ(script.lastEventTime(), 0.25);
  Frame(script);
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
}

}  // namespace
}  // namespace tumble
