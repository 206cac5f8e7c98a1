/*
 * Steers the main camera in two stages. Update adds up look input per frame into currentX and
 * currentY, and FixedUpdate turns those angles, or the stored offset, into a goal and closes part
 * of the gap to it. Start must run first, since it fetches the camera that FixedUpdate moves.
 */
#include "ragdoll/CameraController.h"

#include "platform/core/Mathf.h"
#include "platform/core/Transform.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"

namespace tumble {

void CameraController::Start() {
  Cursor::SetLockState(CursorLockMode::Locked);
  Cursor::SetVisible(false);
  cam = Camera::main();
  offset = cam->transform().position();
}

void CameraController::Update() {
  currentX += Input::GetAxis("Mouse X") * rotateSpeed;
  currentY += Input::GetAxis("Mouse Y") * rotateSpeed;
  // Clamping the stored angle keeps input past a limit from piling up. The initial 0 lies outside
  // the default -45 to -10, so the first pass makes it -10.
  currentY = Mathf::Clamp(currentY, minAngle, maxAngle);
}

void CameraController::FixedUpdate() {
  Transform& camera = cam->transform();
  const Vector3 rootPosition = WobRoot->transform().position();
  if (rotateCamera) {
    dir = Vector3(0.0f, 0.0f, -distance);
    // The sign flip turns a currentY of -10 into a pitch of 10, which lifts a camera 10 units
    // behind the Root by about 1.7.
    rotation = Quaternion::Euler(-currentY, currentX, 0.0f);
    const Vector3 goal = rootPosition + rotation * dir;
    camera.SetPosition(Vector3::Lerp(camera.position(), goal, smoothness));
    // Aimed after the move, so the Root stays centred even while the position lags.
    camera.LookAt(rootPosition, Vector3::Up());
    return;
  }
  // Here the aim is taken before the move and eased too: at 0.15, a gap of 2 shrinks to 1.7 in one
  // step.
  const Quaternion look = Quaternion::LookRotation(rootPosition - camera.position(), Vector3::Up());
  camera.SetPosition(Vector3::Lerp(camera.position(), rootPosition + offset, smoothness));
  camera.SetRotation(Quaternion::Slerp(camera.rotation(), look, smoothness));
}

void CameraController::Reflect(TypeBuilder<CameraController>& t) {
  t.Field("WobRoot", &CameraController::WobRoot)
      .Field("distance", &CameraController::distance)
      .Field("smoothness", &CameraController::smoothness)
      .Field("rotateCamera", &CameraController::rotateCamera)
      .Field("rotateSpeed", &CameraController::rotateSpeed)
      .Field("minAngle", &CameraController::minAngle)
      .Field("maxAngle", &CameraController::maxAngle);
  t.State("cam", &CameraController::cam)
      .State("currentX", &CameraController::currentX)
      .State("currentY", &CameraController::currentY)
      .State("rotation", &CameraController::rotation)
      .State("dir", &CameraController::dir)
      .State("offset", &CameraController::offset);
}

}  // namespace tumble
