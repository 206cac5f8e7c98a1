#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/List.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Stops the game under a menu. The pauseButton (Esc) or an on-screen button bound to
// TogglePause opens it; the menu's own buttons bind Resume, LevelReset.ResetLevel and
// SceneLoadButton.Load. While paused the time scale is 0, so game time and physics stand
// still; Resume puts back the scale the game had, so slow motion survives a pause.
class PauseMenu : public Component {
 public:
  // The panel shown while paused.
  Ref<GameObject> menu;
  // What the menu replaces on screen (the pause button, the touch controls, the HUD).
  List<Ref<GameObject>> hideWhilePaused;
  std::string pauseButton = "Cancel";
  // Hand the pointer back to the follow camera on resume, as it had it before the pause.
  bool lockCursorOnResume = true;

  void Start() override;
  void Update() override;
  // A scene left while paused (a reset, the way back to the menu) must not stay frozen.
  void OnDisable() override;

  void Pause();
  void Resume();
  void TogglePause();

  static void Reflect(TypeBuilder<PauseMenu>& t);

 private:
  void ShowMenu(bool show);

  bool paused = false;
  float scaleBeforePause = 1.0f;
};

}  // namespace tumble
