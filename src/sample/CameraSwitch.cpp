/*
 * Keeps one flag, overview, and lets Apply bring both cameras into line with it. Start, the button
 * and outside calls to Switch all end in Apply.
 */
#include "sample/CameraSwitch.h"

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "ragdoll/CameraController.h"

namespace tumble {

// Makes the cameras match the flag from the start, however the scene left them.
void CameraSwitch::Start() { Apply(); }

void CameraSwitch::Update() {
  // An empty switchButton turns the key off; Switch still works.
  if (!switchButton.empty() && Input::GetButtonDown(switchButton)) Switch();
}

void CameraSwitch::Switch() {
  overview = !overview;
  Apply();
}

void CameraSwitch::Apply() {
  overviewCamera->SetActive(overview);
  // Either component may be missing from the follow object.
  if (Camera* camera = followCamera->GetComponent<Camera>()) camera->SetEnabled(!overview);
  if (CameraController* follow = followCamera->GetComponent<CameraController>()) follow->SetEnabled(!overview);
}

void CameraSwitch::Reflect(TypeBuilder<CameraSwitch>& t) {
  t.Field("followCamera", &CameraSwitch::followCamera)
      .Field("overviewCamera", &CameraSwitch::overviewCamera)
      .Field("switchButton", &CameraSwitch::switchButton);
  t.State("overview", &CameraSwitch::overview).Operation("Switch", &CameraSwitch::Switch);
}

}  // namespace tumble
