#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace tumble {

namespace {

std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

Camera* Camera::main() {
  // While a scene loads, its components look for their own camera, not the one of the
  // scene they replace, which still runs until the load has succeeded: the newest wins.
  Camera* found = nullptr;
  for (Camera* c : Enabled()) {
    if (!c->gameObject().CompareTag("MainCamera")) continue;
    if (found == nullptr || c->scene().serial() > found->scene().serial()) found = c;
  }
  return found;
}

const std::vector<Camera*>& Camera::allCameras() { return Enabled(); }

void Camera::OnEnable() { Enabled().push_back(this); }

void Camera::OnDisable() {
  auto& cams = Enabled();
  cams.erase(std::remove(cams.begin(), cams.end(), this), cams.end());
}

Matrix4x4 Camera::ViewMatrix() const {
  return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::One()).InverseAffine();
}

Matrix4x4 Camera::ProjectionMatrix(float aspect) const {
  return Matrix4x4::Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace tumble
