#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class WobController;

// On a hand: while its reach input is held, a touched body tagged "CanBeGrabbed" that is
// not on the character's own layer is held with a fixed joint, let go on release.
class HandContact : public Component {
 public:
  Ref<WobController> Wob_Player;
  bool Left = false;
  bool hasJoint = false;

  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;

  static void Reflect(TypeBuilder<HandContact>& t);

 private:
  float ReachInput() const;
  bool Punching() const;
};

}  // namespace tumble
