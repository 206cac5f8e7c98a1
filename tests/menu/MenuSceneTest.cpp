#include <gtest/gtest.h>

#include <string>

#include "menu/GameManager.h"
#include "menu/GuyInteractive.h"
#include "menu/GuyMove.h"
#include "menu/ShopAction.h"
#include "platform/anim/Animator.h"
#include "platform/core/Debug.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/system/Application.h"
#include "platform/ui/Text.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

// The real menu scene, driven by scripted clicks on its buttons as a finger would press them.
class MenuScene : public ::testing::Test {
 protected:
  void SetUp() override { Application::SetLanguageOverride("en"); }
  void TearDown() override { Application::SetLanguageOverride(std::nullopt); }

  // Flags of start, shop, modes, solo, online, menu camera, gameplay camera, ocean.
  static std::string Flags(Scenario& s) {
    std::string out;
    for (const char* path : {"Canvas/Start", "Canvas/Shop", "Canvas/Modes", "SoloScreen", "Canvas/Online",
                             "MenuCameraRig/MenuCamera", "GameplayCamera", "Ocean"}) {
      out += s.Object(path).activeSelf() ? '1' : '0';
    }
    return out;
  }
  static void ClickAndSettle(Scenario& s, const std::string& path) {
    s.Click(path);
    s.Frames(1);
  }
  // Materials of the character's body, the mannequin's body, and one crest piece of each.
  static std::string Skins(Scenario& s) {
    return s.Get<SkinnedMeshRenderer>("Island/MenuGuy/Body").material()->SceneDataName() + " " +
           s.Get<SkinnedMeshRenderer>("Island/ShopStand/ShopMannequin/Renderer").material()->SceneDataName() + " " +
           s.Get<MeshRenderer>("Island/MenuGuy/Model/Torso/Crest2").material()->SceneDataName() + " " +
           s.Get<MeshRenderer>("Island/ShopStand/ShopMannequin/Body/Crest2").material()->SceneDataName();
  }
  static Animator& MenuCamera(Scenario& s) { return s.Get<Animator>("MenuCameraRig/MenuCamera"); }
};

TEST_F(MenuScene, ClicksWalkTheScreensAndTheShopPutsEachSkinOnBothFigures) {
  Scenario s("menu");
  s.Seconds(0.5f);
  ASSERT_EQ(Flags(s), "10000100");
  EXPECT_EQ(Skins(s), "materials/skin_coral.json materials/shop_skin_coral.json materials/skin_coral.json materials/skin_coral.json");
  EXPECT_EQ(s.Get<Text>("Canvas/Start/Play/Label").text, "PLAY");
  EXPECT_EQ(Camera::main(), &s.Get<Camera>("MenuCameraRig/MenuCamera"));

  struct Step {
    const char* click;
    const char* flags;
    const char* cameraPose;
    const char* skins;  // nullptr: as before
  };
  const Step steps[] = {
      {"Canvas/Start/Shop", "01000100", "Shop", nullptr},
      {"Canvas/Shop/Right", "01000100", "Shop",
       "materials/skin_mint.json materials/shop_skin_mint.json materials/skin_mint.json materials/skin_mint.json"},
      {"Canvas/Shop/Right", "01000100", "Shop",
       "materials/skin_sky.json materials/shop_skin_sky.json materials/skin_sky.json materials/skin_sky.json"},
      {"Canvas/Shop/Back", "10000100", "Normal", nullptr},
      {"Canvas/Start/Play", "00100100", "Shop", nullptr},
      {"Canvas/Modes/Online", "00001100", "Shop", nullptr},
      // The online screen's way back switches it off itself, then runs the mode selection's transition.
      {"Canvas/Online/Back", "00100100", "Shop", nullptr},
  };
  std::string skins = Skins(s);
  for (const Step& step : steps) {
    ClickAndSettle(s, step.click);
    EXPECT_EQ(Flags(s), step.flags) << step.click;
    s.Seconds(0.7f);
    EXPECT_EQ(MenuCamera(s).GetCurrentStateName(), step.cameraPose) << step.click;
    EXPECT_FALSE(MenuCamera(s).IsInTransition()) << step.click << ": the glide is over in 0.6 s";
    if (step.skins != nullptr) skins = step.skins;
    EXPECT_EQ(Skins(s), skins) << step.click;
  }
  EXPECT_EQ(s.Get<ShopAction>("Canvas/Shop").indexCurrent, 2);
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(MenuScene, TheOnlineLabelSearchesWithDotsWhileItsScreenIsOn) {
  Scenario s("menu");
  ClickAndSettle(s, "Canvas/Start/Play");
  ClickAndSettle(s, "Canvas/Modes/Online");
  const Text& label = s.Get<Text>("Canvas/Online/Panel/Search");
  EXPECT_EQ(label.text, "Finding a rival");
  s.Seconds(0.45f);
  EXPECT_EQ(label.text, "Finding a rival.");
  s.Seconds(0.3f);
  EXPECT_EQ(label.text, "Finding a rival..");
  ClickAndSettle(s, "Canvas/Online/Back");
  s.Seconds(1.0f);
  EXPECT_EQ(label.text, "Finding a rival..") << "it stops with its screen";
}

TEST_F(MenuScene, SoloHandsTheViewToTheGameplayCameraOverTheOceanAndComesBack) {
  Scenario s("menu");
  ClickAndSettle(s, "Canvas/Start/Play");
  ClickAndSettle(s, "Canvas/Modes/Solo");
  EXPECT_EQ(Flags(s), "00010011");
  EXPECT_EQ(Camera::main(), &s.Get<Camera>("GameplayCamera"));
  s.Seconds(0.5f);
  ClickAndSettle(s, "SoloScreen/SoloUI/Back");
  EXPECT_EQ(Flags(s), "00100101") << "the ocean stays on";
  EXPECT_EQ(Camera::main(), &s.Get<Camera>("MenuCameraRig/MenuCamera"));
}

TEST_F(MenuScene, TheModeSelectionLoadsTheArenaAndTheVideosAndTheMenuAgain) {
  struct Case {
    const char* button;
    const char* scene;
  };
  for (const Case& c : {Case{"Canvas/Modes/Arena", "arena"}, Case{"Canvas/Modes/Video", "video"}}) {
    Scenario s("menu");
    ClickAndSettle(s, "Canvas/Start/Play");
    ClickAndSettle(s, c.button);
    s.Frames(1);
    ASSERT_EQ(s.scene().name(), c.scene);
    s.Seconds(1.0f);
    EXPECT_TRUE(s.AllFinite()) << c.scene;
    // The new scene's components find its own camera as it loads, not the menu's.
    EXPECT_EQ(Debug::CountErrors(), 0u) << c.scene << ": " << (Debug::Captured().empty() ? "" : Debug::Captured().back().text);
    s.runner().LoadScene("menu");
    s.Frames(1);
    ASSERT_EQ(s.scene().name(), "menu");
    s.Seconds(0.5f);
    EXPECT_EQ(Flags(s), "10000100") << "a fresh menu at its start screen";
    EXPECT_EQ(s.Get<ShopAction>("Canvas/Shop").indexCurrent, 0);
  }
}

// Runs off the island's edge, falls into the death zone and comes back where it started;
// after stepping on the flag's pad it comes back there instead.
TEST_F(MenuScene, TheCharacterRunsJumpsAndComesBackFromAFall) {
  Scenario s("menu");
  s.Seconds(0.5f);
  GameObject& guy = s.Object("Island/MenuGuy");
  const Vector3 start = guy.transform().position();
  ASSERT_TRUE(s.Get<GuyMove>("Island/MenuGuy").grounded) << "it stands on the island";

  s.SetAxis("Jump", 1);
  s.Frames(2);
  s.SetAxis("Jump", 0);
  EXPECT_GT(s.Get<Rigidbody>("Island/MenuGuy").velocity().y, 3.0f);
  EXPECT_EQ(s.Get<Animator>("Island/MenuGuy").GetCurrentStateName(), "Jump");
  s.Seconds(1.5f);

  s.SetAxis("Horizontal", 1);
  ASSERT_TRUE(s.RunUntil(3.0f, [&] { return guy.transform().position().y < -3.0f; })) << "off the edge";
  EXPECT_TRUE(s.Get<Animator>("Island/MenuGuy").GetBool("run"));
  s.SetAxis("Horizontal", 0);
  ASSERT_TRUE(s.RunUntil(4.0f, [&] { return guy.transform().position().y > -1.0f; })) << "back from the death zone";
  EXPECT_NEAR((guy.transform().position() - start).magnitude(), 0.0f, 0.5f);

  // The save pad lies to the left: running onto it moves the return point to where the
  // character is as it steps on, at the pad's edge.
  const Vector3 pad = s.Object("Island/SavePoint").transform().position();
  s.SetAxis("Horizontal", -1);
  ASSERT_TRUE(s.RunUntil(3.0f, [&] {
    return (s.Get<GuyInteractive>("Island/MenuGuy").saveVector - start).magnitude() > 1.0f;
  })) << "the pad moved the return point";
  s.SetAxis("Horizontal", 0);
  const Vector3 saved = s.Get<GuyInteractive>("Island/MenuGuy").saveVector;
  EXPECT_NEAR(saved.x, pad.x, 1.3f);
  EXPECT_NEAR(saved.z, pad.z, 1.3f);
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

}  // namespace
}  // namespace tumble::test
