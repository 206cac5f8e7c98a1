#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Draws world axes at its object and a wire sphere around a target every frame, so the
// debug-drawing path shows without the inspector.
class DebugMarkers : public Component {
 public:
  Ref<GameObject> target;
  float radius = 0.75f;
  float axisLength = 1.0f;

  void Update() override;

  static void Reflect(TypeBuilder<DebugMarkers>& t);
};

}  // namespace tumble
