#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "menu/GameManager.h"
#include "menu/RigidbodyInShop.h"
#include "menu/ShopAction.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace tumble::test {
namespace {

// A GameManager with `skins` scene materials "#000001", "#000002", ... and as many shop
// ones, both figures showing the scene data's material until the first step.
std::string ShopScene(int skins, const std::string& startMaterial = "#808080") {
  std::string materials;
  for (int i = 0; i < skins; ++i) materials += std::string(i ? ", " : "") + "\"#00000" + std::to_string(i + 1) + "\"";
  return R"(
    {"name": "SceneGuy", "components": [{"type": "SkinnedMeshRenderer", "materials": [")" + startMaterial + R"("]}]},
    {"name": "ShopGuy", "components": [{"type": "SkinnedMeshRenderer", "materials": [")" + startMaterial + R"("]}]},
    {"name": "Manager", "components": [{"type": "GameManager", "rendererGuyInScene": "SceneGuy", "rendererGuyInShop": "ShopGuy",
      "materialsForGuyInScene": [)" + materials + R"(], "materialsForGuyInShop": [)" + materials + R"(]}]},
    {"name": "Shop", "components": [{"type": "ShopAction"}]})";
}

class MenuShop : public MenuFixture {
 protected:
  // The skin index the scene figure shows, from its material "#00000N"; -1 for any other.
  int Shown() {
    const std::string name = Get<SkinnedMeshRenderer>("SceneGuy").material()->SceneDataName();
    return name.rfind("#00000", 0) == 0 ? name[6] - '1' : -1;
  }
};

TEST_F(MenuShop, StepsWrapAroundAtBothEndsAndApplyEachSkinAtOnce) {
  struct Case {
    const char* what;
    int skins;
    const char* taps;  // R or L
    std::vector<int> shown;
  };
  const Case cases[] = {
      {"three skins, right from the start", 3, "RRR", {1, 2, 0}},
      {"three skins, left from the start", 3, "LLL", {2, 1, 0}},
      {"three skins, back and forth", 3, "RLLR", {1, 0, 2, 0}},
      {"one skin", 1, "RLRL", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Load(ShopScene(c.skins));
    Frame();
    auto& shop = Get<ShopAction>("Shop");
    ASSERT_EQ(shop.gameManager.TryGet(), &Get<GameManager>("Manager")) << "found at start";
    std::vector<int> shown;
    for (const char* tap = c.taps; *tap != '\0'; ++tap) {
      Call(shop, *tap == 'R' ? "TapRight" : "TapLeft");
      EXPECT_EQ(shop.indexCurrent, Shown()) << c.what;
      shown.push_back(Shown());
    }
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(Get<SkinnedMeshRenderer>("ShopGuy").material(), Get<GameManager>("Manager").materialsForGuyInShop[static_cast<size_t>(shown.back())]);
    EXPECT_EQ(Debug::CountErrors(), 0u) << c.what;
  }
}

TEST_F(MenuShop, EveryStartBeginsAtSkinZeroWhateverTheFiguresShow) {
  // The figures show skin 3 from scene data; nothing is applied until the first step.
  Load(ShopScene(3, "#000003"));
  Frame();
  EXPECT_EQ(Get<ShopAction>("Shop").indexCurrent, 0);
  EXPECT_EQ(Shown(), 2);
  Call(Get<ShopAction>("Shop"), "TapRight");
  EXPECT_EQ(Shown(), 1);
}

TEST_F(MenuShop, WithoutSkinsEveryStepFailsAndNothingChanges) {
  Load(ShopScene(0));
  Frame();
  auto& shop = Get<ShopAction>("Shop");
  Call(shop, "TapRight");
  Call(shop, "TapLeft");
  EXPECT_EQ(Debug::CountErrors(), 2u);
  EXPECT_TRUE(Debug::Contains("ShopAction on 'Shop' stopped in TapRight: GetSkinAtGuy: skin 1 is outside 'materialsForGuyInScene' of 0"));
  // Right left the index at 1 (never equal to a count of 0); left takes it to 0.
  EXPECT_TRUE(Debug::Contains("stopped in TapLeft: GetSkinAtGuy: skin 0 is outside"));
  EXPECT_EQ(Get<SkinnedMeshRenderer>("SceneGuy").material()->SceneDataName(), "#808080ff");
}

// A mannequin hanging from its body: on creation every body below it is handed to the
// physics but the chosen one, and bodies on inactive objects are left alone.
TEST_F(MenuShop, TheMannequinReleasesItsActiveBodiesButTheOneItHangsFrom) {
  const auto mannequin = [](const std::string& bodyRigidbody) {
    return R"({"name": "Mannequin", "position": [0, 5, 0], "components": [
        {"type": "RigidbodyInShop", "bodyRigidbody": )" + bodyRigidbody + R"(}], "children": [
      {"name": "Body", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}], "children": [
        {"name": "Arm", "position": [1.5, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider"}]},
        {"name": "Leg", "position": [0, -1.5, 0], "active": false,
         "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider"}]}]}]})";
  };
  struct Case {
    const char* what;
    std::string bodyRigidbody;
    bool bodyKinematic;
    size_t collected;
  };
  const Case cases[] = {
      {"hanging from its body", R"("Mannequin/Body")", true, 2},
      {"with no body chosen", "null", false, 2},
  };
  for (const Case& c : cases) {
    Load(mannequin(c.bodyRigidbody));
    auto& shop = Get<RigidbodyInShop>("Mannequin");
    EXPECT_EQ(shop.allRigidbodies.size(), c.collected) << c.what;
    EXPECT_EQ(Get<Rigidbody>("Mannequin/Body").isKinematic, c.bodyKinematic) << c.what;
    EXPECT_FALSE(Get<Rigidbody>("Mannequin/Body/Arm").isKinematic) << c.what;
    EXPECT_TRUE(Get<Rigidbody>("Mannequin/Body/Leg").isKinematic) << c.what << ": inactive, so not collected";
    Seconds(0.5f);
    // The released arm falls; a body that keeps its kinematic flag stays where it was.
    EXPECT_LT(Object("Mannequin/Body/Arm").transform().position().y, 4.5f) << c.what;
    EXPECT_EQ(Object("Mannequin/Body").transform().position().y < 4.9f, !c.bodyKinematic) << c.what;
    Object("Mannequin/Body/Leg").SetActive(true);
    EXPECT_TRUE(Get<Rigidbody>("Mannequin/Body/Leg").isKinematic) << c.what << ": released on creation only";
  }
}

}  // namespace
}  // namespace tumble::test
