#pragma once

#include <string>

#include "platform/core/List.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class GameObject;

// The on-screen controls for a phone held in landscape, as one component: on Awake it
// builds, under its object (which should fill the canvas), a movement stick at the
// bottom left, the buttons in an arc under the right thumb (the first, biggest, in the
// corner), and a look pad over the right half beneath the buttons. They feed the virtual
// axes of the input facility (see TouchStick, TouchButton, TouchLookPad); sizes are in
// canvas units. Its object hides itself unless the platform is touch-first (--touch) or
// alwaysShow is set; the mouse works them too. Put it first under the canvas (or on a
// canvas with a lower sortOrder) so the game's own UI lies over the look pad.
class TouchControls : public Component {
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  List<std::string> buttons{"Jump", "Fire1", "Fire2", "q", "e"};
  std::string lookHorizontalAxis = "Mouse X";
  std::string lookVerticalAxis = "Mouse Y";
  float lookSensitivity = 0.1f;
  float stickRadius = 110.0f;
  float mainButtonSize = 130.0f;
  float buttonSize = 92.0f;
  float margin = 40.0f;
  // Alpha of the controls' faces; the look pad is not drawn at all.
  float opacity = 0.35f;
  bool alwaysShow = false;

  void Awake() override;

  static void Reflect(TypeBuilder<TouchControls>& t);

 private:
  void BuildLookPad();
  void BuildStick();
  void BuildButtons();
  GameObject& Child(const std::string& childName, GameObject& parent);
};

}  // namespace tumble
