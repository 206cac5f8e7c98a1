/*
 * Checks what the arena puts on the screen: the switch between the two cameras, the frame counter
 * and the fading hint with the controls. Input comes in as named axes or as clicks on canvas
 * objects. The results are read from the cameras, the text components and the component fields
 * after the frames that follow.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/input/Cursor.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"
#include "ragdoll/CameraController.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

// Holds the button for one frame and lets it go for another, so that a second Press counts as a
// new one.
void Press(Scenario& s, const std::string& button) {
  s.SetAxis(button, 1.0f);
  s.Frames(1);
  s.SetAxis(button, 0.0f);
  s.Frames(1);
}

TEST(ScreenTest, TheCameraSwitchShowsTheOverviewAndGivesTheFollowCameraBack) {
  Scenario s("arena");
  s.Frames(2);
  EXPECT_EQ(Camera::main(), &s.Get<Camera>("Main Camera"));
  Press(s, "SwitchCamera");
  EXPECT_TRUE(s.Object("Overview Camera").activeSelf());
  EXPECT_EQ(Camera::main(), &s.Get<Camera>("Overview Camera"));
  EXPECT_FALSE(s.Get<CameraController>("Main Camera").enabled());
  // The look axes orbit the overview now, not the follow camera.
  const float followYaw = s.Field("Main Camera", "CameraController", "currentX").get<float>();
  const float overviewYaw = s.Field("Overview Camera", "OverviewCamera", "yaw").get<float>();
  s.SetAxis("Mouse X", 2.0f);
  s.Seconds(0.5f);
  s.SetAxis("Mouse X", 0.0f);
  EXPECT_EQ(s.Field("Main Camera", "CameraController", "currentX").get<float>(), followYaw);
  EXPECT_GT(s.Field("Overview Camera", "OverviewCamera", "yaw").get<float>(), overviewYaw + 20.0f);

  // The button on the screen does the same as the key and so switches back.
  s.Click("Canvas/HUD/Buttons/Camera");
  s.Frames(1);
  EXPECT_FALSE(s.Object("Overview Camera").activeSelf());
  EXPECT_EQ(Camera::main(), &s.Get<Camera>("Main Camera"));
  EXPECT_TRUE(s.Get<CameraController>("Main Camera").enabled());
}

TEST(ScreenTest, TheFrameCounterShowsFramesAndStepsPerSecondInRealTime) {
  Scenario s("arena");
  s.Seconds(1.0f);
  // 1000 ms / 60 frames gives 16.7 ms, and a step of 0.02 s gives 50 a second.
  EXPECT_EQ(s.Get<Text>("Canvas/HUD/FrameCounter").text, "60 fps  16.7 ms  50 steps/s");
  Press(s, "SlowMotion");
  s.Seconds(1.0f);
  // 7 or 8 steps in each half second of slow motion.
  const std::string slow = s.Get<Text>("Canvas/HUD/FrameCounter").text;
  EXPECT_TRUE(slow == "60 fps  16.7 ms  14 steps/s" || slow == "60 fps  16.7 ms  16 steps/s") << slow;
}

TEST(ScreenTest, TheHintNamesKeysOrTouchAndFadesAfterItsTime) {
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "keys");
    // Set before the Scenario is made, so that the hint finds it when the scene loads.
    Cursor::SetTouchFirst(touch);
    Scenario s("arena");
    s.Frames(1);
    const std::string text = s.Get<Text>("Canvas/Hint/Text").text;
    EXPECT_NE(text.find(touch ? "Left stick" : "W A S D"), std::string::npos) << text;
    // The checks fall at about 6.5, 7.5 and 9.5 s: fully shown, partly faded, switched off.
    s.Seconds(6.5f);
    EXPECT_FLOAT_EQ(s.Field("Canvas/Hint", "ControlsHint", "alpha").get<float>(), 1.0f);
    s.Seconds(1.0f);
    const float fading = s.Field("Canvas/Hint", "ControlsHint", "alpha").get<float>();
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, 1.0f);
    // The text has an opacity of 0.95 of its own, which the fade multiplies: at half faded it
    // would be 0.475.
    EXPECT_NEAR(s.Get<Text>("Canvas/Hint/Text").color.a, 0.95f * fading, 1e-4f);
    s.Seconds(2.0f);
    EXPECT_FALSE(s.Object("Canvas/Hint").activeSelf());
  }
  // The setting is static and outlasts the Scenario, so it is put back for the tests that follow.
  Cursor::SetTouchFirst(false);
}

}  // namespace
}  // namespace tumble::test
