/*
 * Passes a button press or an outside call on to the running scene's reload.
 */
#include "sample/LevelReset.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneRunner.h"
#include "platform/input/Input.h"

namespace tumble {

void LevelReset::Update() {
  // An empty resetButton turns the key off but leaves ResetLevel callable.
  if (!resetButton.empty() && Input::GetButtonDown(resetButton)) ResetLevel();
}

void LevelReset::ResetLevel() {
  SceneRunner* runner = SceneRunner::current();
  // Without a runner there is nothing to reload, so the call is logged and dropped.
  if (runner == nullptr) {
    Debug::LogError("LevelReset on '" + gameObject().Path() + "': no scene is running");
    return;
  }
  runner->ReloadScene();
}

void LevelReset::Reflect(TypeBuilder<LevelReset>& t) {
  t.Field("resetButton", &LevelReset::resetButton).Operation("ResetLevel", &LevelReset::ResetLevel);
}

}  // namespace tumble
