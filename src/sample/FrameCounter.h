#pragma once

#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Shows the frame rate in the Text on its object: frames per second and milliseconds per
// frame, averaged over updateInterval seconds of real time (so it reads the same in slow
// motion or paused), with the physics steps per second beside them.
class FrameCounter : public Component {
 public:
  float updateInterval = 0.5f;

  void Update() override;

  static void Reflect(TypeBuilder<FrameCounter>& t);

 private:
  int frames = 0;
  int stepsAtStart = -1;
  float elapsed = 0.0f;
  float framesPerSecond = 0.0f;
  float stepsPerSecond = 0.0f;
};

}  // namespace tumble
