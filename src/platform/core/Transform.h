#pragma once

#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/ObjectMemory.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace tumble {

// Place of a game object: local position, rotation and scale relative to its parent.
// World values are derived on demand, so a parent's move carries its children.
class Transform : public Component {
 public:
  TUMBLE_OBJECT_MEMORY

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalPosition(const Vector3& p);
  void SetLocalRotation(const Quaternion& r);
  void SetLocalScale(const Vector3& s);

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& r);

  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }
  Vector3 right() const { return rotation() * Vector3::Right(); }

  // Turns about the object's own axes, in degrees (z, then x, then y, like Euler).
  void Rotate(float xDegrees, float yDegrees, float zDegrees);
  void Rotate(const Vector3& eulerDegrees) { Rotate(eulerDegrees.x, eulerDegrees.y, eulerDegrees.z); }
  void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::Up());

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
  Matrix4x4 localToWorldMatrix() const;

  Transform* parent() const { return parent_; }
  // keepWorld true keeps the world placement; false keeps the local values.
  void SetParent(Transform* newParent, bool keepWorld = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  // A descendant by relative path ("Body/Head"), or nullptr.
  Transform* Find(std::string_view path) const;

  // Counts every write to this transform, so physics can tell its own writes from a teleport.
  unsigned version() const { return version_; }

 private:
  friend class Scene;

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  unsigned version_ = 0;
};

}  // namespace tumble
