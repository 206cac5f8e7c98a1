#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Text;

// Slows the whole game down and back: the toggleButton (T) or a binding to Toggle sets
// the time scale to slowScale or back to 1. Physics slows with it (its steps come less
// often), and so does everything timed in game time. A toggle while the game is paused
// (scale 0) does nothing, so it cannot run the physics under the pause menu.
class SlowMotionButton : public Component {
 public:
  float slowScale = 0.3f;
  std::string toggleButton = "SlowMotion";
  // Optional: shows which speed a press would switch to.
  Ref<Text> label;
  std::string slowText = "Slow motion";
  std::string normalText = "Normal speed";

  void Start() override;
  void Update() override;
  // Leaving the scene in slow motion hands the next one normal time.
  void OnDisable() override;

  void Toggle();

  static void Reflect(TypeBuilder<SlowMotionButton>& t);

 private:
  void ShowLabel();

  bool slow = false;
};

}  // namespace tumble
