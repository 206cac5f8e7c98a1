/*
 * Steps an index through the skins and has the GameManager found in Start apply each one. The
 * scene array alone sets the wrap-around point.
 */
#include "menu/ShopAction.h"

#include "menu/GameManager.h"
#include "platform/core/Scene.h"

namespace tumble {

void ShopAction::Start() {
  gameManager = FindFirstObjectByType<GameManager>();
  indexCurrent = 0;
}

// Read afresh at every step, so a skin added to the array counts at once.
int ShopAction::SkinCount() const { return gameManager->materialsForGuyInScene.Count(); }

void ShopAction::TapRight() {
  indexCurrent = indexCurrent + 1;
  // With 3 skins, a step from 2 gives 3 and wraps to 0.
  if (indexCurrent == SkinCount()) indexCurrent = 0;
  gameManager->GetSkinAtGuy(indexCurrent);
}

void ShopAction::TapLeft() {
  indexCurrent = indexCurrent - 1;
  // With 3 skins, a step from 0 gives -1 and wraps to 2.
  if (indexCurrent < 0) indexCurrent = SkinCount() - 1;
  gameManager->GetSkinAtGuy(indexCurrent);
}

void ShopAction::Reflect(TypeBuilder<ShopAction>& t) {
  t.Field("gameManager", &ShopAction::gameManager).Field("indexCurrent", &ShopAction::indexCurrent);
  t.Operation("TapRight", &ShopAction::TapRight).Operation("TapLeft", &ShopAction::TapLeft);
}

}  // namespace tumble
