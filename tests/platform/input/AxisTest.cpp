/*
 * Checks how key, mouse, on-screen and scripted input turn into named axes and buttons. The tests
 * feed SDL events or set an axis directly, advance the fixture by whole frames, and then read
 * Input, whose values change when a frame is processed and not when an event arrives. Raw values
 * are compared exactly, while smoothed ones follow from the rates per second at 60 frames a
 * second. Apart from the custom axes of the smoothing cases, the names come from the real map
 * file, so the expected numbers depend on its bindings and rates.
 */
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "InputFixture.h"
#include "SdlEventFeed.h"
#include "platform/input/InputMap.h"
#include "platform/input/InputSystem.h"

namespace tumble {
namespace {

// Which of the two keys of the axis is down during a phase: D for positive, A for negative.
enum class Hold { Nothing, Positive, Negative };

// Holds one key state for a number of frames, then gives the smoothed value expected after the
// last of them. Neighbouring phases with the same hold continue the same press, which allows
// checks along the way.
struct Phase {
  Hold hold;
  int frames;
  float valueAfter;
};

struct SmoothingCase {
  const char* name;
  // Empty: the real map's "Horizontal" (D / A); otherwise an axis "Steer" on D / A.
  std::string customAxis;
  std::vector<Phase> phases;
};

class InputAxisSmoothing : public InputFixture {
 protected:
  // Plays the phases in order, sending key events just where the hold changes. The raw value is
  // checked after each frame and the smoothed one at the end of a phase. A wrong raw value ends
  // this case at once, as the later values would mean nothing.
  void Play(const SmoothingCase& c) {
    std::string axis = "Horizontal";
    if (!c.customAxis.empty()) {
      // Builds a map with the single axis Steer. The custom text follows a comma and comes before
      // the closing brace, so it must be a list of JSON members without braces of its own.
      Input::SetMap(InputMap::Parse(
          R"({"axes": [{"name": "Steer", "positive": ["D"], "negative": ["A"], )" + c.customAxis + "}]}",
          "steer.json"));
      axis = "Steer";
    }
    Hold held = Hold::Nothing;
    int frame = 0;
    for (const Phase& p : c.phases) {
      if (p.hold != held) {
        // The old key goes up before the new one goes down, and both events fall between two
        // frames. A reversal thus takes raw straight from 1 to -1, with no frame at 0 in between.
        if (held == Hold::Positive) SdlEventFeed::KeyUp(SDLK_d);
        if (held == Hold::Negative) SdlEventFeed::KeyUp(SDLK_a);
        if (p.hold == Hold::Positive) SdlEventFeed::KeyDown(SDLK_d);
        if (p.hold == Hold::Negative) SdlEventFeed::KeyDown(SDLK_a);
        held = p.hold;
      }
      const float raw = held == Hold::Positive ? 1.0f : (held == Hold::Negative ? -1.0f : 0.0f);
      for (int i = 0; i < p.frames; ++i) {
        // Advances one frame at a time, so that a raw value wrong for a single frame is caught
        // too.
        Frames(1);
        ++frame;
        ASSERT_EQ(Input::GetAxisRaw(axis), raw) << "frame " << frame;
      }
      EXPECT_NEAR(Input::GetAxis(axis), p.valueAfter, 1e-4f) << "after frame " << frame;
    }
  }
};

// At dt = 1/60 a rate of 3 per second is 0.05 per frame.
TEST_F(InputAxisSmoothing, ValueFollowsRawAtSensitivityAndGravity) {
  // Rates divide by 60: ten frames at 3 per second give 0.5. On reversal, snap restarts at 0 and
  // the first frame gives -0.05; without it the value goes to 0.45 and reaches -0.5 after 20
  // frames in all. With sensitivity 6 and gravity 1.5 the steps are 0.1 and 0.025: five frames up
  // make 0.5, four back 0.4, two up 0.6.
  const std::vector<SmoothingCase> cases = {
      {"rises at sensitivity and stops at 1",
       "",
       {{Hold::Positive, 1, 0.05f}, {Hold::Positive, 9, 0.5f}, {Hold::Positive, 10, 1.0f}, {Hold::Positive, 5, 1.0f}}},
      {"falls back at gravity and stops at 0",
       "",
       {{Hold::Positive, 20, 1.0f}, {Hold::Nothing, 1, 0.95f}, {Hold::Nothing, 9, 0.5f}, {Hold::Nothing, 15, 0.0f}}},
      {"negative side mirrors", "", {{Hold::Negative, 4, -0.2f}, {Hold::Nothing, 2, -0.1f}}},
      {"snap: reversal restarts from 0",
       "",
       {{Hold::Positive, 10, 0.5f}, {Hold::Negative, 1, -0.05f}, {Hold::Negative, 9, -0.5f}}},
      {"snap: reversal while falling back",
       "",
       {{Hold::Positive, 10, 0.5f}, {Hold::Nothing, 4, 0.3f}, {Hold::Negative, 1, -0.05f}}},
      {"no snap: reversal sweeps through 0 at sensitivity",
       R"("sensitivity": 3, "gravity": 3, "snap": false)",
       {{Hold::Positive, 10, 0.5f}, {Hold::Negative, 1, 0.45f}, {Hold::Negative, 19, -0.5f}}},
      {"sensitivity and gravity are separate rates",
       R"("sensitivity": 6, "gravity": 1.5)",
       {{Hold::Positive, 5, 0.5f}, {Hold::Nothing, 4, 0.4f}, {Hold::Positive, 2, 0.6f}}},
      {"zero gravity holds the value after release",
       R"("sensitivity": 3, "gravity": 0)",
       {{Hold::Positive, 6, 0.3f}, {Hold::Nothing, 30, 0.3f}}},
  };
  for (const SmoothingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the real map back after a custom one and gives the case a fresh start. Some cases end
    // with a key held, such as the first reversal at -0.5, yet the next expects a clean rise from
    // 0.
    Input::LoadMap(RealMapPath());
    Play(c);
  }
}

TEST_F(InputAxisSmoothing, OpposingKeysCancel) {
  SdlEventFeed::KeyDown(SDLK_d);
  // The left arrow is a second key for the negative side, so the two directions cancel across
  // different bindings. Once it is released, D is still held and raw goes to 1 without a new
  // press.
  SdlEventFeed::KeyDown(SDLK_LEFT);
  Frames(3);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  SdlEventFeed::KeyUp(SDLK_LEFT);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
}

class InputButtons : public InputFixture {
 protected:
  // Bundles the three button queries so that one comparison checks them together, in the order
  // held, down, up.
  struct Seen {
    bool held, down, up;
    bool operator==(const Seen&) const = default;
  };
  static Seen Read(const char* name) {
    return {Input::GetButton(name), Input::GetButtonDown(name), Input::GetButtonUp(name)};
  }
};

TEST_F(InputButtons, DownAndUpLastOneFrameHeldLastsWhileRawIsNotZero) {
  SdlEventFeed::KeyDown(SDLK_SPACE);
  Frames(1);
  EXPECT_EQ(Read("Jump"), (Seen{true, true, false}));
  // 1000 per second is about 16.7 per frame, so the value hits its limit of 1 on the first frame.
  EXPECT_EQ(Input::GetAxis("Jump"), 1.0f) << "sensitivity 1000 is full on within one frame";
  Frames(1);
  EXPECT_EQ(Read("Jump"), (Seen{true, false, false}));
  // The second argument marks the event as a key repeat, which SDL sends while a key stays down.
  SdlEventFeed::KeyDown(SDLK_SPACE, true);
  Frames(1);
  EXPECT_EQ(Read("Jump"), (Seen{true, false, false})) << "key repeat is not a new press";
  SdlEventFeed::KeyUp(SDLK_SPACE);
  Frames(1);
  EXPECT_EQ(Read("Jump"), (Seen{false, false, true}));
  EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
  Frames(1);
  EXPECT_EQ(Read("Jump"), (Seen{false, false, false}));
}

TEST_F(InputButtons, AnAxisIsHeldByItsRawValueNotItsSmoothedOne) {
  SdlEventFeed::KeyDown(SDLK_a);
  Frames(1);
  EXPECT_EQ(Read("Horizontal"), (Seen{true, true, false}));
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.05f, 1e-5f);
  // Three frames held in all bring the value to -0.15. One frame after the release it has fallen
  // back by 0.05 to -0.1, while the button already reads as up because raw is 0.
  Frames(2);
  SdlEventFeed::KeyUp(SDLK_a);
  Frames(1);
  EXPECT_EQ(Read("Horizontal"), (Seen{false, false, true}));
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.1f, 1e-5f) << "still falling back";
}

TEST_F(InputButtons, APressShorterThanAFrameIsStillSeen) {
  SdlEventFeed::KeyDown(SDLK_SPACE);
  // Both events arrive before the same frame. The press is shown for that frame and the release is
  // put off to the next, so a quick tap isn't lost.
  SdlEventFeed::KeyUp(SDLK_SPACE);
  Frames(1);
  EXPECT_EQ(Read("Jump"), (Seen{true, true, false}));
  Frames(1);
  EXPECT_EQ(Read("Jump"), (Seen{false, false, true}));

  // On-screen buttons are set and cleared during UI dispatch, possibly in one go.
  Input::SetVirtualAxis("Fire2", 1.0f);
  // The same rule holds for on-screen input: set and cleared before a frame, it still counts as
  // held for that one frame.
  Input::ClearVirtualAxis("Fire2");
  Frames(1);
  EXPECT_EQ(Read("Fire2"), (Seen{true, true, false}));
  Frames(1);
  EXPECT_EQ(Read("Fire2"), (Seen{false, false, true}));
}

TEST_F(InputButtons, AReleaseBetweenFramesIsNotUndoneByAnotherKeysPress) {
  SdlEventFeed::KeyDown(SDLK_w);
  Frames(1);
  ASSERT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
  SdlEventFeed::KeyUp(SDLK_w);
  // W was already seen as held in an earlier frame, so its release takes effect in the next one.
  // The delay for short taps must not apply to it merely because another key goes down in the same
  // gap.
  SdlEventFeed::KeyDown(SDLK_d);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
}

TEST_F(InputButtons, EitherBindingHoldsTheButton) {
  SdlEventFeed::KeyDown(SDLK_LCTRL);
  Frames(1);
  // The mouse button goes down before the key comes up, so the button passes from one binding to
  // the other without a gap, and neither a new press nor a release is reported.
  SdlEventFeed::MouseButton(SDL_BUTTON_LEFT, true, 10, 10);
  SdlEventFeed::KeyUp(SDLK_LCTRL);
  Frames(1);
  EXPECT_EQ(Read("Fire1"), (Seen{true, false, false}));
  SdlEventFeed::MouseButton(SDL_BUTTON_LEFT, false, 10, 10);
  Frames(1);
  EXPECT_EQ(Read("Fire1"), (Seen{false, false, true}));
}

using InputMouseAxes = InputFixture;

TEST_F(InputMouseAxes, RawIsThisFramesMotionTimesSensitivityUnsmoothed) {
  // Motions within a frame add up: 10 + 5 pixels give 1.5 and -4 gives 0.4, so the map scales by
  // 0.1. The sign of y flips because screen y grows downwards.
  SdlEventFeed::MouseMotion(110, 96, 10, -4);
  SdlEventFeed::MouseMotion(115, 96, 5, 0);
  Frames(1);
  EXPECT_NEAR(Input::GetAxisRaw("Mouse X"), 1.5f, 1e-5f);
  EXPECT_NEAR(Input::GetAxisRaw("Mouse Y"), 0.4f, 1e-5f) << "moving up the screen is positive";
  EXPECT_EQ(Input::GetAxis("Mouse X"), Input::GetAxisRaw("Mouse X"));
  EXPECT_EQ(Input::GetAxis("Mouse Y"), Input::GetAxisRaw("Mouse Y"));
  // The position is that of the last event, in contrast to the summed motion.
  EXPECT_EQ(Input::mousePosition(), Vector2(115, 96));

  SdlEventFeed::MouseMotion(415, 96, 300, 0);
  Frames(1);
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 30.0f, 1e-4f) << "motion is not clamped to -1..1";

  // Motion belongs to a single frame. With no new event the axis drops to 0 at once, with no
  // falling back as on key axes.
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f) << "no motion this frame";
  EXPECT_EQ(Input::GetAxis("Mouse Y"), 0.0f);
}

class InputSources : public InputFixture {};

// Script over virtual over devices, each replacing the ones below outright.
TEST_F(InputSources, HigherSourceReplacesLowerUntilReleased) {
  // Performs one action, then gives the raw value expected a frame later.
  struct Case {
    const char* name;
    std::function<void()> act;
    float raw;
  };
  // The steps build on each other and can't be reordered. W stays down from the first to the last,
  // which is why raw returns to 1 once both sources above it are gone. The virtual value is
  // cleared while the script still covers it, so the final step falls through to the keyboard.
  const std::vector<Case> steps = {
      {"keyboard alone", [] { SdlEventFeed::KeyDown(SDLK_w); }, 1.0f},
      {"virtual replaces keyboard", [] { Input::SetVirtualAxis("Vertical", -0.5f); }, -0.5f},
      {"virtual 0 still replaces keyboard", [] { Input::SetVirtualAxis("Vertical", 0.0f); }, 0.0f},
      {"virtual is clamped", [] { Input::SetVirtualAxis("Vertical", 4.0f); }, 1.0f},
      {"inside the dead zone is 0", [] { Input::SetVirtualAxis("Vertical", 0.0005f); }, 0.0f},
      {"script replaces virtual", [] { Input::System().SetScriptAxis("Vertical", -1.0f); }, -1.0f},
      {"clearing virtual under a script changes nothing", [] { Input::ClearVirtualAxis("Vertical"); }, -1.0f},
      {"script null hands back to the keyboard", [] { Input::System().SetScriptAxis("Vertical", std::nullopt); }, 1.0f},
  };
  for (const Case& c : steps) {
    SCOPED_TRACE(c.name);
    c.act();
    Frames(1);
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), c.raw);
  }
}

TEST_F(InputSources, ValuesAreTheFrameSnapshotNotLiveState) {
  SdlEventFeed::KeyDown(SDLK_w);
  // The event has been sent but no frame has run yet, so the snapshot still holds the old value.
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f) << "not before Update";
  Frames(1);
  SdlEventFeed::KeyUp(SDLK_w);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f) << "the rest of this frame still sees the press";
}

using InputUnknownNames = InputFixture;

// Makes eight calls a frame for three frames with two names the map doesn't know, and expects one
// error per name. "jump" is unknown although "Jump" exists, as names are case-sensitive.
TEST_F(InputUnknownNames, LogOneErrorPerNameAndReadAsZero) {
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(Input::GetAxis("Sprint"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("Sprint"), 0.0f);
    EXPECT_FALSE(Input::GetButton("Sprint"));
    EXPECT_FALSE(Input::GetButtonDown("Sprint"));
    EXPECT_FALSE(Input::GetButtonUp("Sprint"));
    // Setting a virtual value must not create the axis: on the following passes the name still
    // reads as 0.
    Input::SetVirtualAxis("Sprint", 1.0f);
    Input::ClearVirtualAxis("Sprint");
    EXPECT_EQ(Input::GetAxis("jump"), 0.0f);
    Frames(1);
  }
  EXPECT_EQ(Debug::CountErrors(), 2u);
  EXPECT_TRUE(Debug::Contains("Input: unknown axis or button 'Sprint'"));
  EXPECT_TRUE(Debug::Contains("'jump' (not in " + RealMapPath() + ")"));
}

}  // namespace
}  // namespace tumble
