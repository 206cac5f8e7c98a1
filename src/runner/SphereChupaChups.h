#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Transform;

// A lollipop sphere: the player's body ("Guy 1 Player") that touches it rides along with
// it for 0.4 s, then is let go at the top of the scene.
class SphereChupaChups : public Component {
 public:
  void OnCollisionEnter(const Collision& collision) override;

  void FreePLayerTransformToGo();

  static void Reflect(TypeBuilder<SphereChupaChups>& t);

 private:
  Ref<Transform> playerTransform;  // the body caught last
};

}  // namespace tumble
