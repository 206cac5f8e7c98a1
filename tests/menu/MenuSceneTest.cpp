#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/VontaAds.h"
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
#include "platform/storage/MemoryKeyValueStore.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Application.h"
#include "platform/ui/Text.h"
#include "support/Loopback.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

// The real menu scene, driven by scripted clicks on its buttons as a finger would press them,
// on an English device with no network. The player has agreed to the consent gate at an
// earlier start, unless a test clears the setting.
class MenuScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::SetLanguageOverride("en");
    PlayerPrefs::Use(store);
    store.SetInt("isShowedGdprPanelInt", 1);
  }
  void TearDown() override {
    PlayerPrefs::Close();
    Application::SetLanguageOverride(std::nullopt);
  }

  // The flag request finds nobody listening: no adverts.
  static std::vector<Scenario::FieldOverride> Offline() {
    return {{"VontaAds", "flagRequestAddress", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/flag"}};
  }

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
  static bool GateShown(Scenario& s) {
    return s.Object("VontaAds/Canvas/AgeCheck").activeSelf() || s.Object("VontaAds/Canvas/Consent").activeSelf();
  }

  MemoryKeyValueStore store;
};

// A first start: the consent gate lies over the start screen, and takes the clicks, until
// the player agrees.
TEST_F(MenuScene, ClicksWalkTheScreensAndTheShopPutsEachSkinOnBothFigures) {
  store.DeleteKey("isShowedGdprPanelInt");
  Scenario s("menu", 1.0f / 60.0f, Offline());
  s.Seconds(0.5f);
  ASSERT_EQ(Flags(s), "10000100");
  EXPECT_EQ(Skins(s), "materials/skin_coral.json materials/shop_skin_coral.json materials/skin_coral.json materials/skin_coral.json");
  EXPECT_EQ(s.Get<Text>("Canvas/Start/Play/Label").text, "PLAY");
  EXPECT_EQ(Camera::main(), &s.Get<Camera>("MenuCameraRig/MenuCamera"));
  ASSERT_TRUE(s.Object("VontaAds/Canvas/AgeCheck").activeSelf());
  ClickAndSettle(s, "Canvas/Start/Play");
  EXPECT_EQ(Flags(s), "10000100") << "Play lies under the age check";
  ClickAndSettle(s, "VontaAds/Canvas/AgeCheck/Panel/Yes");
  ClickAndSettle(s, "Canvas/Start/Shop");
  EXPECT_EQ(Flags(s), "10000100") << "Shop lies under the consent screen";
  ClickAndSettle(s, "VontaAds/Canvas/Consent/Panel/Agree");
  ASSERT_FALSE(GateShown(s));
  EXPECT_EQ(store.FindInt("isShowedGdprPanelInt"), 1);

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
  Scenario s("menu", 1.0f / 60.0f, Offline());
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
  Scenario s("menu", 1.0f / 60.0f, Offline());
  ClickAndSettle(s, "Canvas/Start/Play");
  ClickAndSettle(s, "Canvas/Modes/Solo");
  EXPECT_EQ(Flags(s), "00010011");
  EXPECT_EQ(Camera::main(), &s.Get<Camera>("GameplayCamera"));
  // The course's touch surface woke with the screen and started a run.
  const Transform& floor = s.Object("SoloScreen/Runner Course/Floor").transform();
  const float floorStart = s.Field("SoloScreen/Runner Course/Floor", "FloorMove", "startPosition")[2].get<float>();
  EXPECT_TRUE(s.Get<Rigidbody>("SoloScreen/Runner Course/Guy 1 Player").isKinematic);
  s.Seconds(0.5f);
  EXPECT_NEAR(floor.position().z, floorStart - 0.5f * 7.0f, 0.2f) << "the floor streams";
  // Back lies over the course's full-screen touch surface.
  ClickAndSettle(s, "SoloScreen/SoloUI/Back");
  EXPECT_EQ(Flags(s), "00100101") << "the ocean stays on";
  EXPECT_EQ(Camera::main(), &s.Get<Camera>("MenuCameraRig/MenuCamera"));
  const float floorLeft = floor.position().z;
  s.Seconds(0.5f);
  EXPECT_EQ(floor.position().z, floorLeft) << "the floor stops with its screen";
}

TEST_F(MenuScene, TheModeSelectionLoadsTheArenaAndTheVideosAndTheMenuAgain) {
  struct Case {
    const char* button;
    const char* scene;
  };
  for (const Case& c : {Case{"Canvas/Modes/Arena", "arena"}, Case{"Canvas/Modes/Video", "video"}}) {
    Scenario s("menu", 1.0f / 60.0f, Offline());
    ClickAndSettle(s, "Canvas/Start/Play");
    ClickAndSettle(s, c.button);
    s.Frames(1);
    ASSERT_EQ(s.scene().name(), c.scene);
    // The ads controller came along with its screens.
    const std::vector<VontaAds*> controllers = s.scene().FindObjectsByType<VontaAds>();
    ASSERT_EQ(controllers.size(), 1u) << c.scene;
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
    // The menu's own copy of the controller removed itself: one controller, one consent step.
    EXPECT_EQ(s.scene().FindObjectsByType<VontaAds>(), controllers) << c.scene;
    EXPECT_EQ(s.Object("VontaAds").GetComponent<VontaAds>(), controllers.front()) << c.scene;
    EXPECT_EQ(std::count_if(Debug::Captured().begin(), Debug::Captured().end(),
                            [](const Debug::Entry& e) { return e.text == "FAILED"; }),
              1)
        << c.scene;
  }
}

// Runs off the island's edge, falls into the death zone and comes back where it started;
// after stepping on the flag's pad it comes back there instead.
TEST_F(MenuScene, TheCharacterRunsJumpsAndComesBackFromAFall) {
  Scenario s("menu", 1.0f / 60.0f, Offline());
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
