#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// A view into the scene. Looks along its object's +z; the renderer draws from the main
// camera: the first camera, in the order they were made, that is enabled on an active
// object tagged "MainCamera", in the newest scene that has one (a scene being loaded,
// not the one it is about to replace). That holds from the moment the camera exists, so
// a component that wakes before the camera in the scene file still finds it.
class Camera : public Component {
 public:
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.1f;
  float farClipPlane = 500.0f;
  Color backgroundColor{0.55f, 0.72f, 0.90f, 1.0f};
  // Distance fog into the background colour, in metres; off while fogEnd <= fogStart.
  float fogStart = 0.0f;
  float fogEnd = 0.0f;

  Camera();
  ~Camera() override;
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  static Camera* main();
  // Enabled cameras on active objects, in the order they were made.
  static std::vector<Camera*> allCameras();

  Matrix4x4 ViewMatrix() const;
  Matrix4x4 ProjectionMatrix(float aspect) const;

  void OnEnable() override;

  // A camera that game code moved to a non-finite place goes back to where it last was
  // finite, so the view and everything that steers by it stay usable; logged once.
  void KeepFinite();

  static void Reflect(TypeBuilder<Camera>& t);

 private:
  Vector3 lastFinitePosition_;
  Quaternion lastFiniteRotation_;
  bool nonFiniteLogged_ = false;
};

}  // namespace tumble
