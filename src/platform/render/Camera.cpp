#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/core/GameObject.h"

namespace tumble {

namespace {

std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

Camera* Camera::main() {
  for (Camera* c : Enabled()) {
    if (c->gameObject().CompareTag("MainCamera")) return c;
  }
  return nullptr;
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
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("fogStart", &Camera::fogStart)
      .Field("fogEnd", &Camera::fogEnd);
}

}  // namespace tumble
