#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class WobController;

// On a foot: a foot that touches the "Ground" layer after the take-off lands the character.
class FeetContact : public Component {
 public:
  Ref<WobController> Wob_Player;

  void OnCollisionEnter(const Collision& collision) override;

  static void Reflect(TypeBuilder<FeetContact>& t);
};

}  // namespace tumble
