/*
 * Stores each object's placement relative to its parent and works out world values by recursing up
 * the parent chain. World setters convert into the parent's space and then go through the local
 * setters, which also raise the version. SetParent keeps both ends of the parent-child link in
 * step and tells the scene.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace tumble {

void Transform::SetLocalPosition(const Vector3& p) {
  localPosition_ = p;
  ++version_;
}

void Transform::SetLocalRotation(const Quaternion& r) {
  localRotation_ = r;
  ++version_;
}

void Transform::SetLocalScale(const Vector3& s) {
  localScale_ = s;
  ++version_;
}

Vector3 Transform::position() const {
  return parent_ != nullptr ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  return parent_ != nullptr ? Quaternion::Normalize(parent_->rotation() * localRotation_)
                            : Quaternion::Normalize(localRotation_);
}

// Multiplies scales axis by axis and ignores the rotations between them, so under a rotated,
// unevenly scaled parent it only approximates the true world scale.
Vector3 Transform::lossyScale() const {
  return parent_ != nullptr ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(const Vector3& p) {
  SetLocalPosition(parent_ != nullptr ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& r) {
  SetLocalRotation(parent_ != nullptr ? Quaternion::Normalize(Quaternion::Inverse(parent_->rotation()) * r) : r);
}

void Transform::Rotate(float xDegrees, float yDegrees, float zDegrees) {
  SetLocalRotation(Quaternion::Normalize(localRotation_ * Quaternion::Euler(xDegrees, yDegrees, zDegrees)));
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
  const Vector3 d = worldPoint - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (d.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(d, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  const Vector3 p = localRotation_ * Vector3::Scale(localScale_, local) + localPosition_;
  return parent_ != nullptr ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse: ancestors first, then this object's translation, rotation and
// scale.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  const Vector3 inParent = parent_ != nullptr ? parent_->InverseTransformPoint(world) : world;
  const Vector3 unrotated = Quaternion::Inverse(Quaternion::Normalize(localRotation_)) * (inParent - localPosition_);
  // A zero scale flattens its axis, so the original coordinate is lost; 0 stands in for it.
  auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y), safeDiv(unrotated.z, localScale_.z)};
}

Matrix4x4 Transform::localToWorldMatrix() const {
  const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  return parent_ != nullptr ? parent_->localToWorldMatrix() * local : local;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  for (Transform* p = newParent; p != nullptr; p = p->parent_) {
    if (p == this) return;  // would make a cycle
  }
  // World values must be read before the link changes, because they are derived through parent_.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = newParent;
  if (parent_ != nullptr) parent_->children_.push_back(this);
  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vector3 ps = parent_ != nullptr ? parent_->lossyScale() : Vector3::One();
    // World scale 6 under a parent of scale 2 becomes local 3. Under a zero parent scale no local
    // value can restore it, so the world value is kept as the local one.
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
    SetLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)});
  }
  // Counts the change even with keepWorld false, when no local value is written but the world
  // placement may still move.
  ++version_;
  gameObject().scene().OnParentChanged(gameObject());
}

// Takes one name per round: "Body/Head" looks for Body among the children, then Head among Body's.
// The first child with a matching name wins, and an empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : current->children_) {
      if (c->gameObject().name == head) {
        next = c;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

}  // namespace tumble
