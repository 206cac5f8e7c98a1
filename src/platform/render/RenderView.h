#pragma once

#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector3.h"
#include "platform/render/Rect2D.h"

namespace tumble {

// Where a frame is seen from. view maps world to camera space (the camera looks along
// its +z, +x right, +y up); projection maps that to GL clip space, as
// Matrix4x4::Perspective does.
struct RenderView {
  Matrix4x4 view;
  Matrix4x4 projection;
  Color clear{0.58f, 0.74f, 0.92f, 1.0f};
  // In drawable pixels, origin top-left; empty covers the whole drawable.
  Rect2D viewport;
  // Without explicit bounds the shadow map covers the view from the near plane out to
  // this distance.
  float shadowDistance = 30.0f;
  // Explicit bounds for the shadow map: a sphere; radius 0 fits the map to the view.
  Vector3 shadowCentre;
  float shadowRadius = 0.0f;
  // Distance fog into the clear colour, in metres from the camera; off while
  // fogEnd <= fogStart.
  float fogStart = 0.0f;
  float fogEnd = 0.0f;
};

}  // namespace tumble
