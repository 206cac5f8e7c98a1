#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Animator;

// A lollipop's pivot: with isDelay set, it switches its animation controller on 1.5 s
// after it starts (scene data leaves that controller off until then).
class PivotChupaChups : public Component {
 public:
  Ref<Animator> animator;  // unset: the controller on the pivot's own object
  bool isDelay = false;

  void Awake() override;
  void Start() override;

  void ToEnableAnimator();

  static void Reflect(TypeBuilder<PivotChupaChups>& t);
};

}  // namespace tumble
