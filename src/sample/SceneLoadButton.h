#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Loads another scene when a UI binding calls Load: the mode buttons of the menu, the
// way back from the arena or the video screen. The switch happens at the end of the
// frame; a scene that fails to load logs its error and the current one stays.
class SceneLoadButton : public Component {
 public:
  // A scene name ("arena", from assets/scenes/) or the path of a scene file.
  std::string sceneName;

  void Load();

  static void Reflect(TypeBuilder<SceneLoadButton>& t);
};

}  // namespace tumble
