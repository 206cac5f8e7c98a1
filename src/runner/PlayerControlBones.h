#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// Puts the figure back where it was created, at rest, whenever it enters a trigger volume.
class PlayerControlBones : public Component {
 public:
  void Awake() override;
  void OnTriggerEnter(Collider& other) override;

  void ToStartPos();

  static void Reflect(TypeBuilder<PlayerControlBones>& t);

 private:
  Vector3 startPos;
};

}  // namespace tumble
