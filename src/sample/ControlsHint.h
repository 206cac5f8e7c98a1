#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// A short note of the controls that shows when the level starts and fades away: the
// first Text on or under its object says keysText on a desktop and touchText where the
// screen is touched; after showSeconds of real time every label and image under the object fades
// out over fadeSeconds, and the object then switches itself off.
class ControlsHint : public Component {
 public:
  std::string keysText;
  std::string touchText;
  float showSeconds = 6.0f;
  float fadeSeconds = 1.5f;

  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<ControlsHint>& t);

 private:
  float shown = 0.0f;
  float alpha = 1.0f;
  // The alpha each graphic under the object had at the start, in hierarchy order.
  std::vector<float> baseAlphas;
};

}  // namespace tumble
