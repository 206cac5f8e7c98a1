#pragma once

#include <vector>

#include "platform/render/DirectionalLight.h"
#include "platform/render/DrawItem.h"
#include "platform/render/RenderView.h"
#include "platform/render/ScreenSize.h"

namespace tumble {

class Scene;

// What a scene shows this frame, gathered without GL so headless runs and tests can
// look at it: the main camera's view, the sun, and one draw item per mesh and material
// of every enabled renderer on an active object.
class RenderList {
 public:
  // The view comes from Camera::main(), else the first enabled camera; without any
  // camera nothing is drawn and the view only clears to black.
  void Gather(const Scene& scene, ScreenSize drawable);

  bool hasCamera() const { return camera; }
  const RenderView& view() const { return renderView; }
  const DirectionalLight& light() const { return sun; }
  const std::vector<DrawItem>& items() const { return drawItems; }

 private:
  RenderView renderView;
  DirectionalLight sun;
  std::vector<DrawItem> drawItems;
  bool camera = false;
};

}  // namespace tumble
