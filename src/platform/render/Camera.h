#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Matrix4x4.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// A view into the scene. Looks along its object's +z; the renderer draws from the main
// camera: the first enabled camera whose object is tagged "MainCamera".
class Camera : public Component {
 public:
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.1f;
  float farClipPlane = 500.0f;
  Color backgroundColor{0.55f, 0.72f, 0.90f, 1.0f};
  // Distance fog into the background colour, in metres; off while fogEnd <= fogStart.
  float fogStart = 0.0f;
  float fogEnd = 0.0f;

  static Camera* main();
  static const std::vector<Camera*>& allCameras();

  Matrix4x4 ViewMatrix() const;
  Matrix4x4 ProjectionMatrix(float aspect) const;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<Camera>& t);
};

}  // namespace tumble
