/*
 * Runs KeepFinite() on one scene's enabled cameras, skipping those of other scenes, which
 * allCameras() lists as well.
 */
#include "platform/render/CameraGuard.h"

#include "platform/core/Scene.h"
#include "platform/render/Camera.h"

namespace tumble {

void CameraGuard::AfterSimulate() { CheckCameras(); }

void CameraGuard::LateFrame(float) { CheckCameras(); }

void CameraGuard::CheckCameras() {
  for (Camera* c : Camera::allCameras()) {
    if (&c->scene() == &scene_) c->KeepFinite();
  }
}

}  // namespace tumble
