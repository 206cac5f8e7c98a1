/*
 * Fills the shared TypeRegistry, pairing component classes with the names that scene files use for
 * them. Physics, audio, animation, media, UI and advert types come from group functions of their
 * own; the rest are listed one by one, with the class as template argument and the name as a
 * string. Game::Setup runs this before it builds the SceneLoader and loads the first scene, so the
 * names are in place when a scene is read. Nothing here registers itself at start-up: a new
 * component needs its header above and its own line below.
 */
#include "app/Registration.h"

#include "ads/VontaAds.h"
#include "arena/ObjectOutOfBound.h"
#include "arena/PlayerOutOfBounds.h"
#include "menu/GameManager.h"
#include "menu/GuyInteractive.h"
#include "menu/GuyMove.h"
#include "menu/LocalLang.h"
#include "menu/LocalLangScrollbar.h"
#include "menu/OnlineSearchText.h"
#include "menu/RigidbodyInShop.h"
#include "menu/ShopAction.h"
#include "platform/ads/AdsTypes.h"
#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/media/MediaTypes.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/UiTypes.h"
#include "ragdoll/CameraController.h"
#include "ragdoll/FeetContact.h"
#include "ragdoll/HandContact.h"
#include "ragdoll/ImpactContact.h"
#include "ragdoll/WobController.h"
#include "runner/CenterRay.h"
#include "runner/CrestRotate.h"
#include "runner/CubeAddForce.h"
#include "runner/FloorMove.h"
#include "runner/PivotChupaChups.h"
#include "runner/PlayerControl.h"
#include "runner/PlayerControlBones.h"
#include "runner/SphereChupaChups.h"
#include "runner/TapScreenForPayer.h"
#include "sample/Blinker.h"
#include "sample/CameraSwitch.h"
#include "sample/ControlsHint.h"
#include "sample/DebugMarkers.h"
#include "sample/Door.h"
#include "sample/FrameCounter.h"
#include "sample/Hopper.h"
#include "sample/LevelReset.h"
#include "sample/MovingPlatform.h"
#include "sample/OverviewCamera.h"
#include "sample/PauseMenu.h"
#include "sample/PressurePlate.h"
#include "sample/SceneLoadButton.h"
#include "sample/SlowMotionButton.h"
#include "sample/Spinner.h"
#include "video/PregressBarAlphaControl.h"
#include "video/VideoPlayerControl.h"
#include "video/VideoProgressBar.h"

namespace tumble {

// Takes no input and returns nothing, so a caller learns of no result. It has to run before a
// scene that names these types is loaded.
void RegisterAllTypes() {
  RegisterPhysicsTypes();
  RegisterAudioTypes();
  RegisterAnimTypes();
  RegisterMediaTypes();

  // Held by reference, so that the calls below fill the one shared registry and not a local copy
  // that would vanish on return.
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register<Camera>("Camera");
  r.Register<Light>("Light");
  r.Register<MeshRenderer>("MeshRenderer");
  r.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  RegisterUiTypes();
  RegisterAdsTypes();

  // The string is separate from the class: renaming a class in C++ leaves its registered name as
  // it was, and changing the string changes the name that scenes must use. The spelling therefore
  // has to match the scene files letter for letter, also where it looks unusual.
  r.Register<WobController>("WobController");
  r.Register<FeetContact>("FeetContact");
  r.Register<HandContact>("HandContact");
  r.Register<ImpactContact>("ImpactContact");
  r.Register<CameraController>("CameraController");
  r.Register<GameManager>("GameManager");
  r.Register<ShopAction>("ShopAction");
  r.Register<RigidbodyInShop>("RigidbodyInShop");
  r.Register<GuyMove>("GuyMove");
  r.Register<GuyInteractive>("GuyInteractive");
  r.Register<LocalLang>("LocalLang");
  r.Register<LocalLangScrollbar>("LocalLangScrollbar");
  r.Register<OnlineSearchText>("OnlineSearchText");
  r.Register<PlayerOutOfBounds>("PlayerOutOfBounds");
  r.Register<ObjectOutOfBound>("ObjectOutOfBound");
  // Game::Setup passes this same name to SceneLoader::OverrideField to replace flagRequestAddress,
  // so a change to the string has to be made there too.
  r.Register<VontaAds>("VontaAds");
  r.Register<VideoPlayerControl>("VideoPlayerControl");
  r.Register<VideoProgressBar>("VideoProgressBar");
  r.Register<PregressBarAlphaControl>("PregressBarAlphaControl");

  r.Register<PlayerControl>("PlayerControl");
  r.Register<PlayerControlBones>("PlayerControlBones");
  r.Register<TapScreenForPayer>("TapScreenForPayer");
  r.Register<FloorMove>("FloorMove");
  r.Register<CubeAddForce>("CubeAddForce");
  r.Register<SphereChupaChups>("SphereChupaChups");
  r.Register<PivotChupaChups>("PivotChupaChups");
  r.Register<CenterRay>("CenterRay");
  r.Register<CrestRotate>("CrestRotate");

  r.Register<Blinker>("Blinker");
  r.Register<CameraSwitch>("CameraSwitch");
  r.Register<ControlsHint>("ControlsHint");
  r.Register<DebugMarkers>("DebugMarkers");
  r.Register<Door>("Door");
  r.Register<FrameCounter>("FrameCounter");
  r.Register<Hopper>("Hopper");
  r.Register<LevelReset>("LevelReset");
  r.Register<MovingPlatform>("MovingPlatform");
  r.Register<OverviewCamera>("OverviewCamera");
  r.Register<PauseMenu>("PauseMenu");
  r.Register<PressurePlate>("PressurePlate");
  r.Register<SceneLoadButton>("SceneLoadButton");
  r.Register<SlowMotionButton>("SlowMotionButton");
  r.Register<Spinner>("Spinner");
}

}  // namespace tumble
