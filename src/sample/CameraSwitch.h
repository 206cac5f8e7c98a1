#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Switches the view between the follow camera and an overview camera: the switchButton
// (C) or a binding to Switch. The overview camera's object is active only while it is in
// use. The follow camera's Camera and CameraController are switched off meanwhile, so the
// look axes orbit the overview alone; the character keeps steering by the follow
// camera's facing, which stays where it was.
class CameraSwitch : public Component {
 public:
  Ref<GameObject> followCamera;
  Ref<GameObject> overviewCamera;
  std::string switchButton = "SwitchCamera";

  void Start() override;
  void Update() override;

  void Switch();

  static void Reflect(TypeBuilder<CameraSwitch>& t);

 private:
  void Apply();

  bool overview = false;
};

}  // namespace tumble
