/*
 * Feeds hand-made SDL events to Input and checks the axes, buttons and pointers that come out. A
 * test sends its events through SdlEventFeed, runs Frames so that Input works through them, then
 * reads the result through Input's static getters. Several events before one Frames call share
 * that frame, and the pointer list must keep their order. Pointer 0 is the left mouse button, and
 * fingers get ids from 1 upwards.
 */
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "InputFixture.h"
#include "platform/input/InputSystem.h"
#include "SdlEventFeed.h"

namespace tumble {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class InputSdlEvents : public InputFixture {};

TEST_F(InputSdlEvents, EveryBindingOfTheRealMapDrivesItsAxis) {
  struct Binding {
    int32_t key;  // 0: the mouse button below
    int mouseButton;
    const char* axis;
    float raw;
  };
  const std::vector<Binding> bindings = {
      {SDLK_d, 0, "Horizontal", 1},
      {SDLK_RIGHT, 0, "Horizontal", 1},
      {SDLK_a, 0, "Horizontal", -1},
      {SDLK_LEFT, 0, "Horizontal", -1},
      {SDLK_w, 0, "Vertical", 1},
      {SDLK_UP, 0, "Vertical", 1},
      {SDLK_s, 0, "Vertical", -1},
      {SDLK_DOWN, 0, "Vertical", -1},
      {SDLK_SPACE, 0, "Jump", 1},
      {SDLK_LCTRL, 0, "Fire1", 1},
      {SDLK_LALT, 0, "Fire2", 1},
      {SDLK_q, 0, "q", 1},
      {SDLK_e, 0, "e", 1},
      {0, SDL_BUTTON_LEFT, "Fire1", 1},
      {0, SDL_BUTTON_RIGHT, "Fire2", 1},
  };
  // Each press is checked against the whole list of axes, so a key that also leaks into another
  // axis fails, not just one that misses its own.
  const char* names[] = {"Horizontal", "Vertical", "Jump", "Fire1", "Fire2", "q", "e"};
  for (const Binding& b : bindings) {
    SCOPED_TRACE(b.key != 0 ? SDL_GetKeyName(b.key) : "mouse button");
    if (b.key != 0) {
      SdlEventFeed::KeyDown(b.key);
    } else {
      SdlEventFeed::MouseButton(b.mouseButton, true, 5, 5);
    }
    Frames(1);
    for (const char* name : names) {
      // Wrapping the axis in std::string compares the text; two bare char pointers would compare
      // addresses.
      EXPECT_EQ(Input::GetAxisRaw(name), name == std::string(b.axis) ? b.raw : 0.0f) << name;
    }
    // Button queries take the axis name too, and a negative key counts as a press: A puts
    // Horizontal at -1 and still reads as down.
    EXPECT_TRUE(Input::GetButtonDown(b.axis));
    if (b.key != 0) {
      SdlEventFeed::KeyUp(b.key);
    } else {
      SdlEventFeed::MouseButton(b.mouseButton, false, 5, 5);
    }
    Frames(1);
    // One frame after the release the raw value is back at 0, so the next binding starts from
    // rest.
    EXPECT_EQ(Input::GetAxisRaw(b.axis), 0.0f);
    EXPECT_TRUE(Input::GetButtonUp(b.axis));
  }
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(InputSdlEvents, LeftMouseButtonIsPointerZero) {
  SdlEventFeed::MouseMotion(50, 60, 3, 0);
  SdlEventFeed::MouseButton(SDL_BUTTON_LEFT, true, 50, 60);
  SdlEventFeed::MouseMotion(70, 65, 20, 5);
  SdlEventFeed::MouseButton(SDL_BUTTON_RIGHT, true, 70, 65);
  Frames(1);
  EXPECT_THAT(Input::pointerEvents(), ElementsAre(PointerEvent{0, PointerEventType::Down, 50, 60},
                                                  PointerEvent{0, PointerEventType::Move, 70, 65}))
      << "a move with no button down and the right button are no pointer events";
  // A held pointer keeps its last position, here that of the move made after the left press.
  EXPECT_EQ(Input::pointersDown(), (std::map<int, Vector2>{{0, {70, 65}}}));

  Frames(1);
  EXPECT_THAT(Input::pointerEvents(), IsEmpty()) << "each frame holds only its own events";
  // The button is still held, so the pointer stays listed although this frame brought no event for
  // it.
  EXPECT_EQ(Input::pointersDown().size(), 1u);

  SdlEventFeed::MouseButton(SDL_BUTTON_LEFT, false, 71, 66);
  SdlEventFeed::MouseMotion(90, 90, 19, 24);
  Frames(1);
  EXPECT_THAT(Input::pointerEvents(), ElementsAre(PointerEvent{0, PointerEventType::Up, 71, 66}));
  EXPECT_THAT(Input::pointersDown(), IsEmpty());
  // The position follows moves made after the release, even though they add no pointer event.
  EXPECT_EQ(Input::mousePosition(), Vector2(90, 90));
}

TEST_F(InputSdlEvents, AMouseHeldByTheOnScreenControlsDrivesNoAxes) {
  Input::System().SetMouseCapturedByUi(true);
  SdlEventFeed::MouseButton(SDL_BUTTON_LEFT, true, 50, 60);
  SdlEventFeed::MouseMotion(80, 60, 30, 0);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Fire1"), 0.0f);
  EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 0.0f);
  EXPECT_EQ(Input::pointerEvents().size(), 2u) << "the controls still see the pointer";

  Input::System().SetMouseCapturedByUi(false);
  SdlEventFeed::MouseMotion(90, 60, 10, 0);
  Frames(1);
  // The button went down while captured and was not pressed again, so its held state must have
  // been kept and only hidden from the axis.
  EXPECT_EQ(Input::GetAxisRaw("Fire1"), 1.0f);
  EXPECT_NE(Input::GetAxisRaw("Mouse X"), 0.0f);
}

TEST_F(InputSdlEvents, FingersBecomeSmallPointerIdsInScreenPixels) {
  constexpr int64_t kTouch = 7;
  SdlEventFeed::Finger(SDL_FINGERDOWN, kTouch, 9001, 0.5f, 0.25f);
  SdlEventFeed::Finger(SDL_FINGERDOWN, kTouch, 9002, 0.1f, 0.9f);
  SdlEventFeed::Finger(SDL_FINGERMOTION, kTouch, 9002, 0.2f, 0.9f);
  SdlEventFeed::Finger(SDL_FINGERUP, kTouch, 9001, 0.5f, 0.25f);
  Frames(1);
  // Finger positions are fractions of the screen, 1280 x 720 here: 0.5 and 0.25 give 640 and 180,
  // while 0.1 and 0.9 give 128 and 648. SDL's ids 9001 and 9002 become 1 and 2 in the order the
  // fingers went down.
  EXPECT_THAT(
      Input::pointerEvents(),
      ElementsAre(PointerEvent{1, PointerEventType::Down, 640, 180}, PointerEvent{2, PointerEventType::Down, 128, 648},
                  PointerEvent{2, PointerEventType::Move, 256, 648}, PointerEvent{1, PointerEventType::Up, 640, 180}));
  EXPECT_EQ(Input::pointersDown(), (std::map<int, Vector2>{{2, {256, 648}}}));

  // A resize arrives as a window event; the freed id 1 is handed out again.
  SdlEventFeed::Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 400);
  // Against the new size of 800 x 400, the middle of the screen is 400, 200; the old size would
  // give 640, 360.
  SdlEventFeed::Finger(SDL_FINGERDOWN, kTouch, 9003, 0.5f, 0.5f);
  SdlEventFeed::Finger(SDL_FINGERMOTION, kTouch, 4242, 0.5f, 0.5f);
  Frames(1);
  EXPECT_THAT(Input::pointerEvents(), ElementsAre(PointerEvent{1, PointerEventType::Down, 400, 200}))
      << "motion of a finger never seen down is dropped";
  EXPECT_EQ(Input::GetAxisRaw("Fire1"), 0.0f) << "touches press no mouse button";
}

TEST_F(InputSdlEvents, CopiesSdlMakesBetweenMouseAndTouchAreIgnored) {
  // SDL can report one touch as a mouse as well, and one mouse as a touch, marking the copies with
  // these two ids. Taking both would count a single press twice.
  SdlEventFeed::MouseButton(SDL_BUTTON_LEFT, true, 300, 300, SDL_TOUCH_MOUSEID);
  SdlEventFeed::MouseMotion(310, 300, 10, 0, SDL_TOUCH_MOUSEID);
  SdlEventFeed::Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f);
  Frames(1);
  EXPECT_THAT(Input::pointerEvents(), IsEmpty());
  EXPECT_FALSE(Input::GetButton("Fire1"));
  EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 0.0f);
}

TEST_F(InputSdlEvents, LosingFocusReleasesWhatWasHeld) {
  SdlEventFeed::KeyDown(SDLK_w);
  SdlEventFeed::MouseButton(SDL_BUTTON_LEFT, true, 20, 20);
  Frames(1);
  // No key or button release is ever fed in, so the releases checked below can only come from the
  // loss of focus.
  SdlEventFeed::Window(SDL_WINDOWEVENT_FOCUS_LOST);
  Frames(1);
  EXPECT_TRUE(Input::GetButtonUp("Vertical"));
  EXPECT_TRUE(Input::GetButtonUp("Fire1"));
  // The pointer goes up where it was last seen, as the window event carries no position.
  EXPECT_THAT(Input::pointerEvents(), ElementsAre(PointerEvent{0, PointerEventType::Up, 20, 20}));
  EXPECT_THAT(Input::pointersDown(), IsEmpty());
}

}  // namespace
}  // namespace tumble
