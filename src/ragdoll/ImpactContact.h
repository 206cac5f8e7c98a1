#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class WobController;

// On a body part whose hits count: a hard contact knocks the character out, and hits and
// lesser impacts play a random clip on the character's one sound source.
class ImpactContact : public Component {
 public:
  Ref<WobController> Wob_Player;

  void OnCollisionEnter(const Collision& collision) override;

  static void Reflect(TypeBuilder<ImpactContact>& t);
};

}  // namespace tumble
