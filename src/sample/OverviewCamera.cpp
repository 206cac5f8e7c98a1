/*
 * Keeps the view as two angles, yaw and pitch, and rebuilds position and facing from them each
 * frame. Nothing is read back from the transform, so moving the object by other means lasts only
 * until the next Update.
 */
#include "sample/OverviewCamera.h"

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"

namespace tumble {

void OverviewCamera::Update() {
  const float lookX = Input::GetAxis("Mouse X");
  const float lookY = Input::GetAxis("Mouse Y");
  yaw += lookX * rotateSpeed;
  if (lookX == 0.0f && lookY == 0.0f) yaw += autoTurn * Time::unscaledDeltaTime;
  // Looking up lowers the pitch and so the camera. A maxPitch below 90 keeps the view from lining
  // up with the up vector given to LookAt.
  pitch = Mathf::Clamp(pitch - lookY * rotateSpeed, minPitch, maxPitch);
  const Quaternion orbit = Quaternion::Euler(pitch, yaw, 0.0f);
  // At pitch 40 and distance 70 the camera sits about 45 above centre and 53.6 away from it level.
  transform().SetPosition(centre + orbit * Vector3(0.0f, 0.0f, -distance));
  transform().LookAt(centre, Vector3::Up());
}

void OverviewCamera::Reflect(TypeBuilder<OverviewCamera>& t) {
  t.Field("centre", &OverviewCamera::centre)
      .Field("distance", &OverviewCamera::distance)
      .Field("pitch", &OverviewCamera::pitch)
      .Field("yaw", &OverviewCamera::yaw)
      .Field("minPitch", &OverviewCamera::minPitch)
      .Field("maxPitch", &OverviewCamera::maxPitch)
      .Field("rotateSpeed", &OverviewCamera::rotateSpeed)
      .Field("autoTurn", &OverviewCamera::autoTurn);
}

}  // namespace tumble
