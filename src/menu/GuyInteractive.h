#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// The menu character's return points: it starts at its start position, a volume named
// "TriggerSavePos" moves the point to wherever the character stands as it enters, and a
// volume named "deathZone" puts the character back there, keeping its velocity.
class GuyInteractive : public Component {
 public:
  // In world coordinates.
  Vector3 saveVector;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  static void Reflect(TypeBuilder<GuyInteractive>& t);
};

}  // namespace tumble
