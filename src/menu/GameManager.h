#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/List.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Material.h"

namespace tumble {

class Animator;
class MeshRenderer;
class SkinnedMeshRenderer;

// The menu's screen flow: switches the five screens on and off, hands the view between
// the menu camera and the gameplay camera, moves the menu camera between its poses through
// its animator's triggers, and puts a skin on the scene's character and the shop mannequin.
// The transitions are called by the screens' buttons; the shop calls GetSkinAtGuy. It keeps
// no state: the scene holds the flags, triggers and materials it sets.
class GameManager : public Component {
 public:
  Ref<GameObject> cameraForMenu;
  Ref<Animator> cameraMenuAnimator;
  Ref<GameObject> cameraForGameplay;
  Ref<GameObject> startScreen;
  Ref<GameObject> shopScreen;
  Ref<GameObject> selectModeScreen;
  Ref<GameObject> gameplaySoloScreen;
  Ref<GameObject> gameplayOnlineScreen;
  // One material per skin; its length is the number of skins.
  List<std::shared_ptr<Material>> materialsForGuyInScene;
  Ref<SkinnedMeshRenderer> rendererGuyInScene;
  // The mannequin's body, in the same skin order.
  List<std::shared_ptr<Material>> materialsForGuyInShop;
  Ref<SkinnedMeshRenderer> rendererGuyInShop;
  List<Ref<MeshRenderer>> meshesHrebetInShop;
  List<Ref<MeshRenderer>> meshesHrebetInScene;
  Ref<GameObject> oceanObject;

  // Both bodies, then the mannequin's crest, then the character's crest; the crests take
  // the scene array's material. A skin missing from an array stops there, steps taken stay.
  void GetSkinAtGuy(int indexSkin);

  void TransitionToShop();
  void TransitionToStartScreen();
  void TransitionToSelectModeScreen();
  void TransitionToGameplaySolo();
  void TransitionToGameplayOnline();

  void CameraToMoveInSHop();
  void CameraToMoveStandartMenu();

  static void Reflect(TypeBuilder<GameManager>& t);
};

}  // namespace tumble
