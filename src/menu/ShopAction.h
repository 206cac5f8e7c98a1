#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class GameManager;

// The skin shop's browsing: the right and left controls step through the skins, wrapping
// round at both ends, and each step puts the new skin on both figures at once. Nothing is
// bought or stored; every scene start begins at skin 0 whatever the figures show.
class ShopAction : public Component {
 public:
  Ref<GameManager> gameManager;
  int indexCurrent = 0;

  void Start() override;
  void TapRight();
  void TapLeft();

  static void Reflect(TypeBuilder<ShopAction>& t);

 private:
  int SkinCount() const;
};

}  // namespace tumble
