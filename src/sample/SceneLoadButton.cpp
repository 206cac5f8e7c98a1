/*
 * Checks that a scene is running and a name is set, then hands the name to the current
 * SceneRunner; otherwise it logs an error and requests nothing.
 */
#include "sample/SceneLoadButton.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneRunner.h"

namespace tumble {

void SceneLoadButton::Load() {
  SceneRunner* runner = SceneRunner::current();
  if (runner == nullptr || sceneName.empty()) {
    // With both missing, the message reports the empty sceneName.
    Debug::LogError("SceneLoadButton on '" + gameObject().Path() + "': " +
                    (sceneName.empty() ? "no sceneName is set" : "no scene is running"));
    return;
  }
  runner->LoadScene(sceneName);
}

void SceneLoadButton::Reflect(TypeBuilder<SceneLoadButton>& t) {
  t.Field("sceneName", &SceneLoadButton::sceneName).Operation("Load", &SceneLoadButton::Load);
}

}  // namespace tumble
