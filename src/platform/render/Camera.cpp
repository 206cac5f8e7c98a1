/*
 * Tracks living cameras, picks the main one, and turns a camera's pose and lens fields into
 * matrices. The constructor and destructor maintain the list, so its raw pointers do not outlive
 * their cameras. OnEnable() asks the scene for its CameraGuard and records a first pose; the
 * guard's calls to KeepFinite() then either refresh that pose or restore it.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/CameraGuard.h"

namespace tumble {

namespace {

// Every camera alive, in the order they were made.
std::vector<Camera*>& Made() {
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

Camera::Camera() { Made().push_back(this); }

Camera::~Camera() {
  auto& cams = Made();
  cams.erase(std::remove(cams.begin(), cams.end(), this), cams.end());
}

Camera* Camera::main() {
  // While a scene loads, its components look for their own camera, not the one of the
  // scene they replace, which still runs until the load has succeeded: the newest wins.
  Camera* found = nullptr;
  for (Camera* c : Made()) {
    if (!c->isEnabledInHierarchy() || !c->gameObject().CompareTag("MainCamera")) continue;
    // The strict comparison keeps the first-made camera on a tie: serials 3, 4, 4 pick the second.
    if (found == nullptr || c->scene().serial() > found->scene().serial()) found = c;
  }
  return found;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Made()) {
    if (c->isEnabledInHierarchy()) out.push_back(c);
  }
  return out;
}

void Camera::OnEnable() {
  scene().System<CameraGuard>();
  lastFinitePosition_ = transform().position();
  lastFiniteRotation_ = transform().rotation();
}

void Camera::KeepFinite() {
  Transform& t = transform();
  const Vector3 p = t.position();
  const Quaternion r = t.rotation();
  // One sum tests seven numbers: a NaN or infinity in any of them leaves the sum non-finite, and
  // opposite infinities add up to NaN.
  if (std::isfinite(p.x + p.y + p.z + r.x + r.y + r.z + r.w)) {
    lastFinitePosition_ = p;
    lastFiniteRotation_ = r;
    return;
  }
  if (!nonFiniteLogged_) {
    nonFiniteLogged_ = true;
    Debug::LogError("Camera on '" + gameObject().Path() +
                    "': moved to a non-finite pose; put back to its last finite pose (logged once per camera)");
  }
  t.SetPosition(lastFinitePosition_);
  t.SetRotation(lastFiniteRotation_);
}

Matrix4x4 Camera::ViewMatrix() const {
  // Unit scale is used instead of the object's own, so scaling the object does not stretch the
  // view.
  return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::One()).InverseAffine();
}

Matrix4x4 Camera::ProjectionMatrix(float aspect) const {
  return Matrix4x4::Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
  // The range is checked when scene data sets the field, not when code assigns it directly.
  t.Field("fieldOfView", &Camera::fieldOfView, FieldRange{1.0f, 179.0f})
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("fogStart", &Camera::fogStart)
      .Field("fogEnd", &Camera::fogEnd);
}

}  // namespace tumble
