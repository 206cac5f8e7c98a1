/*
 * Plays synthetic fingers on the on-screen controls and checks what Input then reports as axes and
 * buttons, and where the controls lie on several screens. A test loads a canvas holding one
 * TouchControls object, reads its children's rectangles, queues pointer events inside them and
 * steps frames before it reads Input. The frames are needed because Input::Update runs ahead of
 * the UI dispatch, so a touch reaches the axes an Update later. Keyboard and mouse events go in
 * through SDL to compete for the same axes.
 */
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIFixture.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Image.h"
#include "platform/ui/TouchButton.h"

namespace tumble {
namespace {

// Each name serves twice, as the input axis and as the tail of the object name, as in "Button
// Jump". Jump has to stay first: the layout test measures the others against index 0.
constexpr const char* kAxes[] = {"Jump", "Fire1", "Fire2", "q", "e"};

void Key(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = key;
  Input::HandleSdlEvent(e);
}

void MouseMotion(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  Input::HandleSdlEvent(e);
}

Vector2 Centre(const Rect2D& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

class UITouchControls : public UIFixture {
 protected:
  // The Touch object spans the canvas, with anchors at opposite corners and no size added. Its
  // children are not in the text, as the component builds them. alwaysShow defaults to true
  // because the fixture turns touch-first off, which would leave the controls hidden.
  void LoadControls(bool alwaysShow = true) {
    Load(CanvasWith(std::string(R"({"name": "Touch", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                    {"type": "TouchControls", "alwaysShow": )") + (alwaysShow ? "true" : "false") + "}]}"));
  }
  Rect2D RectOf(const std::string& child) { return RectTransform::WorldRectOf(*scene().Find("Canvas/Touch/" + child)); }
  // What the controls set in one frame's dispatch shows from the next Input::Update.
  void Settle() { Frames(2); }
  // A value held at any moment between two Updates still shows at the next one (so a tap
  // is never missed): a release shows an Update later than a press.
  void SettleRelease() { Frames(3); }
};

TEST_F(UITouchControls, TheStickDrivesTheMovementAxesAndItsReleaseHandsThemBack) {
  LoadControls();
  const Vector2 centre = Centre(RectOf("Stick"));
  Down(centre.x, centre.y, 1);
  Move(centre.x + 60, centre.y, 1);
  Move(centre.x + 400, centre.y, 1);
  Settle();
  EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), 1.0f, 1e-4f) << "past the rim the stick is full on";
  EXPECT_NEAR(Input::GetAxisRaw("Vertical"), 0.0f, 1e-4f);

  // The radius is 110, so 55 gives 0.5; the 400 above is far past it and is held at 1.
  Move(centre.x, centre.y - 55, 1);  // half the radius up
  Settle();
  EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), 0.0f, 1e-4f);
  EXPECT_NEAR(Input::GetAxisRaw("Vertical"), 0.5f, 1e-3f) << "up is positive, as on the keyboard";
  EXPECT_NEAR(Get<RectTransform>("Canvas/Touch/Stick/Knob")->anchoredPosition.y, -55.0f, 1e-3f) << "the knob follows";

  // D stays down past the finger's release, so the keyboard's 1.0 shows without a new key event.
  Key(SDLK_d, true);
  Settle();
  EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), 0.0f, 1e-4f) << "the held stick outranks the keyboard";
  Up(centre.x, centre.y - 55, 1);
  SettleRelease();
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f) << "released, the axis is the keyboard's again";
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
  EXPECT_EQ(Get<RectTransform>("Canvas/Touch/Stick/Knob")->anchoredPosition, Vector2::Zero());
  Key(SDLK_d, false);
}

TEST_F(UITouchControls, EachButtonHoldsItsAxisWhilePressedAlongsideTheStick) {
  LoadControls();
  const Vector2 stick = Centre(RectOf("Stick"));
  Down(stick.x - 300, stick.y, 1);  // a second finger left of the stick does nothing
  // 80 of 110 gives about -0.73, which the -0.7 bound further down relies on.
  Down(stick.x - 80, stick.y, 2);
  for (const char* axis : kAxes) {
    const Vector2 at = Centre(RectOf(std::string("Button ") + axis));
    Down(at.x, at.y, 3);
    // Two frames exactly: the first dispatches the press and the second Update shows it, the
    // moment at which GetButtonDown reports it.
    Frame();
    Frame();
    EXPECT_TRUE(Input::GetButton(axis)) << axis;
    EXPECT_TRUE(Input::GetButtonDown(axis)) << axis;
    for (const char* other : kAxes) {
      if (std::string(other) != axis) {
        EXPECT_FALSE(Input::GetButton(other)) << other << " while " << axis << " is held";
      }
    }
    EXPECT_LT(Input::GetAxisRaw("Horizontal"), -0.7f) << "the stick stays held by its own finger";
    Up(at.x, at.y, 3);
    SettleRelease();
    EXPECT_FALSE(Input::GetButton(axis)) << axis << " after release";
  }
}

TEST_F(UITouchControls, TheLookPadTurnsEachFramesDragIntoMouseMotion) {
  LoadControls();
  const Rect2D pad = RectOf("LookPad");
  EXPECT_EQ(pad.x, 640.0f) << "the right half";
  Down(900, 200, 1);
  Move(930, 190, 1);
  Settle();
  EXPECT_NEAR(Input::GetAxisRaw("Mouse X"), 3.0f, 1e-4f) << "30 px times 0.1";
  EXPECT_NEAR(Input::GetAxisRaw("Mouse Y"), 1.0f, 1e-4f) << "upward drag is positive";

  // The 30 px were spent in the frame that dispatched them. The finger has not moved since, and
  // its 0 wins over the 5.0 the mouse would give.
  MouseMotion(50, 0);
  Frame();
  EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 0.0f) << "a resting finger reads 0 and keeps the real mouse out";

  Up(930, 190, 1);
  SettleRelease();
  MouseMotion(50, 0);
  Frame();
  EXPECT_NEAR(Input::GetAxisRaw("Mouse X"), 5.0f, 1e-4f) << "released, the mouse has the axis again";
}

TEST_F(UITouchControls, TheyShowOnTouchFirstPlatformsOrWhenTheSceneForcesThem) {
  struct Case {
    bool touchFirst, alwaysShow, shown;
  };
  // With both flags off the controls are hidden, and either one alone shows them. The platform
  // flag is set before the load so that it is in place when the controls are built.
  for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
    Cursor::SetTouchFirst(c.touchFirst);
    LoadControls(c.alwaysShow);
    EXPECT_EQ(scene().Find("Canvas/Touch")->activeInHierarchy(), c.shown) << "touch-first " << c.touchFirst << ", alwaysShow " << c.alwaysShow;
    EXPECT_NE(scene().Find("Canvas/Touch/Stick"), nullptr) << "built either way";
    const Vector2 jump = Centre(RectOf("Button Jump"));
    Down(jump.x, jump.y, 1);
    Settle();
    EXPECT_EQ(Input::GetButton("Jump"), c.shown);
    // Input outlives the reload in the next pass, so Jump must not stay held into it.
    Up(jump.x, jump.y, 1);
    SettleRelease();
  }
}

TEST_F(UITouchControls, TheLayoutFitsTwoThumbsOnEveryScreenShape) {
  LoadControls();
  struct Screen {
    int width, height;
  };
  for (const Screen s : {Screen{1280, 720}, Screen{2400, 1080}, Screen{2048, 1536}, Screen{960, 540}}) {
    // One load serves all four shapes. No frame runs after the resize, so RectOf has to work from
    // the current canvas size.
    SetScreen(s.width, s.height);
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    const std::string where = std::to_string(s.width) + " x " + std::to_string(s.height);
    const Rect2D stick = RectOf("Stick");
    EXPECT_LT(Centre(stick).x, w * 0.25f) << where;
    EXPECT_GT(Centre(stick).y, h * 0.6f) << where;
    EXPECT_GE(stick.x, 0.0f) << where;
    EXPECT_LE(stick.y + stick.height, h) << where;

    const Rect2D pad = RectOf("LookPad");
    EXPECT_NEAR(pad.x, w * 0.5f, 1e-2f) << where;
    EXPECT_NEAR(pad.width, w * 0.5f, 1e-2f) << where;

    std::vector<Rect2D> buttons;
    for (const char* axis : kAxes) buttons.push_back(RectOf(std::string("Button ") + axis));
    const Vector2 corner{w, h};
    for (size_t i = 0; i < buttons.size(); ++i) {
      const Rect2D& b = buttons[i];
      EXPECT_TRUE(b.x >= w * 0.6f && b.x + b.width <= w && b.y >= h * 0.35f && b.y + b.height <= h)
          << kAxes[i] << " in the bottom right on " << where;
      if (i > 0) {
        EXPECT_GT(Vector2::Distance(Centre(b), corner), Vector2::Distance(Centre(buttons[0]), corner)) << "Jump sits in the corner";
      }
      // Buttons are treated as circles and each pair is compared once. Two of width 100 need
      // centres at least 100 apart, so touching is allowed.
      for (size_t j = 0; j < i; ++j) {
        const float apart = Vector2::Distance(Centre(b), Centre(buttons[j]));
        EXPECT_GE(apart, (b.width + buttons[j].width) * 0.5f) << kAxes[i] << " overlaps " << kAxes[j] << " on " << where;
      }
    }
    EXPECT_LT(Get<Image>("Canvas/Touch/Button Jump")->color.a, 1.0f) << "see-through";
  }
}

}  // namespace
}  // namespace tumble
