/*
 * Drives the menu by switching scene objects on and off and firing triggers on the menu camera's
 * animator. Each transition touches only the objects it names and leaves the others as they were,
 * so its result depends on the screen it is called from. Skins take a separate path: GetSkinAtGuy
 * fetches each material through the range-checked Skin helper before handing it to a renderer.
 */
#include "menu/GameManager.h"

#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/ScriptError.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace tumble {

namespace {

// Entry indexSkin of a skin array; one outside it ends the skin application with a line
// that names the array and the index (a negative index included, which a list would
// report as a huge one).
const std::shared_ptr<Material>& Skin(const List<std::shared_ptr<Material>>& materials, const char* arrayName,
                                      int indexSkin) {
  // With 3 materials, 0 to 2 pass, while -1 and 3 throw; an empty array rejects every index. The
  // test comes before the cast below, which would turn -1 into a huge index.
  if (indexSkin < 0 || indexSkin >= materials.Count()) {
    throw ScriptError("GetSkinAtGuy: skin " + std::to_string(indexSkin) + " is outside '" + arrayName + "' of " +
                      std::to_string(materials.Count()) + " materials");
  }
  return materials[static_cast<size_t>(indexSkin)];
}

}  // namespace

void GameManager::GetSkinAtGuy(int indexSkin) {
  // Each array is checked only when its turn comes. With 4 scene materials and 3 shop materials,
  // index 3 changes the scene body, then the next line throws and the crests keep their old
  // material.
  rendererGuyInScene->SetMaterial(Skin(materialsForGuyInScene, "materialsForGuyInScene", indexSkin));
  rendererGuyInShop->SetMaterial(Skin(materialsForGuyInShop, "materialsForGuyInShop", indexSkin));
  // The lookups in both loops repeat one that already passed for the scene body, so an index that
  // gets this far is in range for them.
  for (const Ref<MeshRenderer>& piece : meshesHrebetInShop) {
    piece->SetMaterial(Skin(materialsForGuyInScene, "materialsForGuyInScene", indexSkin));
  }
  for (const Ref<MeshRenderer>& piece : meshesHrebetInScene) {
    piece->SetMaterial(Skin(materialsForGuyInScene, "materialsForGuyInScene", indexSkin));
  }
}

void GameManager::TransitionToShop() {
  startScreen->SetActive(false);
  shopScreen->SetActive(true);
  CameraToMoveInSHop();
}

// Hides both the shop and the mode selection, so it serves as the way back from either.
void GameManager::TransitionToStartScreen() {
  startScreen->SetActive(true);
  shopScreen->SetActive(false);
  selectModeScreen->SetActive(false);
  CameraToMoveStandartMenu();
}

// Also undoes TransitionToGameplaySolo: the solo screen goes off and the view returns to the menu
// camera. Coming from the start screen, those calls just confirm the state already set.
void GameManager::TransitionToSelectModeScreen() {
  startScreen->SetActive(false);
  gameplaySoloScreen->SetActive(false);
  selectModeScreen->SetActive(true);
  cameraForMenu->SetActive(true);
  cameraForGameplay->SetActive(false);
  CameraToMoveInSHop();
}

// No animator trigger is fired, because the view passes to cameraForGameplay.
void GameManager::TransitionToGameplaySolo() {
  gameplaySoloScreen->SetActive(true);
  selectModeScreen->SetActive(false);
  cameraForGameplay->SetActive(true);
  cameraForMenu->SetActive(false);
  oceanObject->SetActive(true);
}

// Unlike solo play, this leaves both cameras' active flags alone and asks the menu camera for the
// same pose as the shop.
void GameManager::TransitionToGameplayOnline() {
  selectModeScreen->SetActive(false);
  gameplayOnlineScreen->SetActive(true);
  CameraToMoveInSHop();
}

void GameManager::CameraToMoveInSHop() { cameraMenuAnimator->SetTrigger("isShop"); }

void GameManager::CameraToMoveStandartMenu() { cameraMenuAnimator->SetTrigger("isNormalState"); }

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
  t.Field("cameraForMenu", &GameManager::cameraForMenu)
      .Field("cameraMenuAnimator", &GameManager::cameraMenuAnimator)
      .Field("cameraForGameplay", &GameManager::cameraForGameplay)
      .Field("startScreen", &GameManager::startScreen)
      .Field("shopScreen", &GameManager::shopScreen)
      .Field("selectModeScreen", &GameManager::selectModeScreen)
      .Field("gameplaySoloScreen", &GameManager::gameplaySoloScreen)
      .Field("gameplayOnlineScreen", &GameManager::gameplayOnlineScreen)
      .Field("materialsForGuyInScene", &GameManager::materialsForGuyInScene)
      .Field("rendererGuyInScene", &GameManager::rendererGuyInScene)
      .Field("materialsForGuyInShop", &GameManager::materialsForGuyInShop)
      .Field("rendererGuyInShop", &GameManager::rendererGuyInShop)
      .Field("meshesHrebetInShop", &GameManager::meshesHrebetInShop)
      .Field("meshesHrebetInScene", &GameManager::meshesHrebetInScene)
      .Field("oceanObject", &GameManager::oceanObject);
  // The registered names are plain strings: renaming a method does not change them, so the two
  // have to be kept in step by hand.
  t.Operation("GetSkinAtGuy", &GameManager::GetSkinAtGuy)
      .Operation("TransitionToShop", &GameManager::TransitionToShop)
      .Operation("TransitionToStartScreen", &GameManager::TransitionToStartScreen)
      .Operation("TransitionToSelectModeScreen", &GameManager::TransitionToSelectModeScreen)
      .Operation("TransitionToGameplaySolo", &GameManager::TransitionToGameplaySolo)
      .Operation("TransitionToGameplayOnline", &GameManager::TransitionToGameplayOnline)
      .Operation("CameraToMoveInSHop", &GameManager::CameraToMoveInSHop)
      .Operation("CameraToMoveStandartMenu", &GameManager::CameraToMoveStandartMenu);
}

}  // namespace tumble
