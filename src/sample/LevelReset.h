#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Puts the whole level back as it was when it loaded: every body where the scene file
// placed it and at rest, every character standing, every gadget closed. It loads the
// scene afresh at the end of the frame, which is the one way that also resets what the
// components hold (a ragdoll's balance flags, a door half open). The resetButton (R) or a
// binding to ResetLevel starts it.
class LevelReset : public Component {
 public:
  std::string resetButton = "Reset";

  void Update() override;

  void ResetLevel();

  static void Reflect(TypeBuilder<LevelReset>& t);
};

}  // namespace tumble
