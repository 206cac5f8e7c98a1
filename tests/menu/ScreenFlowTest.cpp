#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "menu/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace tumble::test {
namespace {

// Records, when its object is switched on, which of the watched objects are on at that
// moment: what the on-enable handlers under a screen see mid-transition.
class EnableProbe : public Component {
 public:
  List<Ref<GameObject>> watched;
  static inline std::vector<std::string> seen;

  void OnEnable() override {
    std::string line = gameObject().name + " sees";
    for (const Ref<GameObject>& o : watched) line += " " + o->name + "=" + (o->activeSelf() ? "on" : "off");
    seen.push_back(line);
  }
  static void Reflect(TypeBuilder<EnableProbe>& t) { t.Field("watched", &EnableProbe::watched); }
};

std::string Probe(const std::string& watched) {
  return R"({"type": "EnableProbe", "watched": [)" + watched + "]}";
}

// The menu's objects as the menu scene starts: the start screen and the menu camera on.
const char* kScreens = R"(
  {"name": "MenuCamera", "components": [{"type": "Animator", "controller": "anim/menu_camera.json"}]},
  {"name": "GameplayCamera", "active": false},
  {"name": "Start"},
  {"name": "Shop", "active": false, "components": [)";

std::string ScreenScene() {
  return std::string(kScreens) + Probe(R"("Start")") + R"(]},
  {"name": "Modes", "active": false, "components": [)" + Probe(R"("Start", "Solo", "MenuCamera", "GameplayCamera")") + R"(]},
  {"name": "Solo", "active": false, "components": [)" + Probe(R"("Modes", "MenuCamera", "GameplayCamera", "Ocean")") + R"(]},
  {"name": "Online", "active": false, "components": [)" + Probe(R"("Modes")") + R"(]},
  {"name": "Ocean", "active": false, "components": [)" + Probe(R"("Solo", "MenuCamera", "GameplayCamera")") + R"(]},
  {"name": "Manager", "components": [{"type": "GameManager", "cameraForMenu": "MenuCamera", "cameraMenuAnimator": "MenuCamera",
    "cameraForGameplay": "GameplayCamera", "startScreen": "Start", "shopScreen": "Shop", "selectModeScreen": "Modes",
    "gameplaySoloScreen": "Solo", "gameplayOnlineScreen": "Online", "oceanObject": "Ocean"}]})";
}

class MenuScreenFlow : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    TypeRegistry::Instance().Register<EnableProbe>("EnableProbe");
    EnableProbe::seen.clear();
  }
  std::string Flags() {
    std::string out;
    for (const char* path : {"Start", "Shop", "Modes", "Solo", "Online", "MenuCamera", "GameplayCamera", "Ocean"}) {
      out += Object(path).activeSelf() ? '1' : '0';
    }
    return out;
  }
};

// Each step from the state the previous one left. Flags: start, shop, modes, solo,
// online, menu camera, gameplay camera, ocean. The camera's state after a frame, and
// whether the step's trigger (re)entered it; the solo step fires none, and leaves the menu
// camera's animator frozen with its object.
TEST_F(MenuScreenFlow, EachTransitionSetsItsFlagsInOrderAndFiresItsTrigger) {
  Load(ScreenScene());
  Frame();
  ASSERT_EQ(Flags(), "10000100");
  auto& manager = Get<GameManager>("Manager");
  auto& camera = Get<Animator>("MenuCamera");
  struct Step {
    const char* operation;
    const char* flags;
    const char* cameraState;  // nullptr: no trigger
    std::vector<std::string> enabled;
  };
  const Step steps[] = {
      {"TransitionToShop", "01000100", "Shop", {"Shop sees Start=off"}},
      {"TransitionToStartScreen", "10000100", "Normal", {}},
      {"TransitionToSelectModeScreen", "00100100", "Shop",
       {"Modes sees Start=off Solo=off MenuCamera=on GameplayCamera=off"}},
      // The solo screen is on while the menu camera still is.
      {"TransitionToGameplaySolo", "00010011", nullptr,
       {"Solo sees Modes=on MenuCamera=on GameplayCamera=off Ocean=off",
        "Ocean sees Solo=on MenuCamera=off GameplayCamera=on"}},
      // Back from solo: the ocean stays on, the cameras swap back.
      {"TransitionToSelectModeScreen", "00100101", "Shop",
       {"Modes sees Start=off Solo=off MenuCamera=off GameplayCamera=on"}},
      {"TransitionToGameplayOnline", "00001101", "Shop", {"Online sees Modes=off"}},
      // Nothing switches the online screen off, and the start screen leaves cameras alone.
      {"TransitionToSelectModeScreen", "00101101", "Shop", {"Modes sees Start=off Solo=off MenuCamera=on GameplayCamera=off"}},
      {"TransitionToStartScreen", "10001101", "Normal", {}},
      {"TransitionToStartScreen", "10001101", "Normal", {}},
  };
  for (const Step& step : steps) {
    EnableProbe::seen.clear();
    Seconds(0.2f);
    Call(manager, step.operation);
    EXPECT_EQ(Flags(), step.flags) << step.operation;
    EXPECT_EQ(EnableProbe::seen, step.enabled) << step.operation;
    Frame();
    if (step.cameraState != nullptr) {
      EXPECT_EQ(camera.GetCurrentStateName(), step.cameraState) << step.operation;
      EXPECT_LT(camera.GetCurrentStateTime(), 0.02f) << step.operation << ": its trigger (re)entered the pose";
    }
  }
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(MenuScreenFlow, AnUnsetScreenStopsTheTransitionAtThatStepWithOneLine) {
  Load(ScreenScene());
  Frame();
  auto& manager = Get<GameManager>("Manager");
  manager.shopScreen = nullptr;
  Call(manager, "TransitionToShop");
  EXPECT_EQ(Flags(), "00000100") << "the start screen went off before the failing step";
  ASSERT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains("GameManager on 'Manager' stopped in TransitionToShop: 'shopScreen' is not set"));
  Frame();
  EXPECT_EQ(Get<Animator>("MenuCamera").GetCurrentStateName(), "Normal") << "the trigger step never ran";
}

// Skins: three in the scene array (red, green, blue); the shop array and the crests vary.
std::string SkinScene(const std::string& sceneMaterials, const std::string& shopMaterials, const std::string& shopCrest,
                      const std::string& sceneCrest) {
  return R"(
    {"name": "SceneGuy", "components": [{"type": "SkinnedMeshRenderer", "materials": ["#808080"]}]},
    {"name": "ShopGuy", "components": [{"type": "SkinnedMeshRenderer", "materials": ["#808080"]}]},
    {"name": "ShopCrest1", "components": [{"type": "MeshRenderer", "materials": ["#808080"]}]},
    {"name": "ShopCrest2", "components": [{"type": "MeshRenderer", "materials": ["#808080"]}]},
    {"name": "SceneCrest1", "components": [{"type": "MeshRenderer", "materials": ["#808080"]}]},
    {"name": "Manager", "components": [{"type": "GameManager", "rendererGuyInScene": "SceneGuy", "rendererGuyInShop": "ShopGuy",
      "materialsForGuyInScene": [)" + sceneMaterials + R"(], "materialsForGuyInShop": [)" + shopMaterials + R"(],
      "meshesHrebetInShop": [)" + shopCrest + R"(], "meshesHrebetInScene": [)" + sceneCrest + "]}]}";
}

const char* kSceneSkins = R"("#ff0000", "#00ff00", "#0000ff")";
const char* kShopSkins = R"("#880000", "#008800", "#000088")";

TEST_F(MenuScreenFlow, ASkinGoesOnBothBodiesThenTheCrestsFromTheSceneArray) {
  struct Case {
    const char* what;
    std::string sceneMaterials, shopMaterials, shopCrest, sceneCrest;
    int index;
    // Materials afterwards: scene body, shop body, shop crests, scene crest.
    const char* expected[5];
    const char* error;  // nullptr: none
  };
  const char* grey = "#808080ff";
  const Case cases[] = {
      {"skin 2", kSceneSkins, kShopSkins, R"("ShopCrest1", "ShopCrest2")", R"("SceneCrest1")", 2,
       {"#0000ffff", "#000088ff", "#0000ffff", "#0000ffff", "#0000ffff"}, nullptr},
      {"no crests", kSceneSkins, kShopSkins, "", "", 1, {"#00ff00ff", "#008800ff", grey, grey, grey}, nullptr},
      // A fourth scene skin the shop array lacks: the scene body only.
      {"missing from the shop array", std::string(kSceneSkins) + R"(, "#ffff00")", kShopSkins, R"("ShopCrest1")",
       R"("SceneCrest1")", 3, {"#ffff00ff", grey, grey, grey, grey},
       "GetSkinAtGuy: skin 3 is outside 'materialsForGuyInShop' of 3 materials"},
      {"below zero", kSceneSkins, kShopSkins, R"("ShopCrest1")", R"("SceneCrest1")", -1, {grey, grey, grey, grey, grey},
       "GetSkinAtGuy: skin -1 is outside 'materialsForGuyInScene' of 3 materials"},
      {"an unset crest piece", kSceneSkins, kShopSkins, R"("ShopCrest1", null)", R"("SceneCrest1")", 0,
       {"#ff0000ff", "#880000ff", "#ff0000ff", grey, grey}, "'meshesHrebetInShop' is not set"},
  };
  for (const Case& c : cases) {
    Debug::ClearCapture();
    Load(SkinScene(c.sceneMaterials, c.shopMaterials, c.shopCrest, c.sceneCrest));
    Frame();
    Call(Get<GameManager>("Manager"), "GetSkinAtGuy", c.index);
    const std::string actual[5] = {
        Get<SkinnedMeshRenderer>("SceneGuy").material()->SceneDataName(),
        Get<SkinnedMeshRenderer>("ShopGuy").material()->SceneDataName(),
        Get<MeshRenderer>("ShopCrest1").material()->SceneDataName(),
        Get<MeshRenderer>("ShopCrest2").material()->SceneDataName(),
        Get<MeshRenderer>("SceneCrest1").material()->SceneDataName(),
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(actual[i], c.expected[i]) << c.what << ", renderer " << i;
    if (c.error == nullptr) {
      EXPECT_EQ(Debug::CountErrors(), 0u) << c.what;
    } else {
      EXPECT_EQ(Debug::CountErrors(), 1u) << c.what;
      EXPECT_TRUE(Debug::Contains(c.error)) << c.what;
    }
  }
}

}  // namespace
}  // namespace tumble::test
