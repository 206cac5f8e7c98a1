/*
 * Switches an animator on after a fixed delay if isDelay is set, and otherwise leaves its state
 * alone.
 */
#include "runner/PivotChupaChups.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"

namespace tumble {

namespace {

constexpr float kDelay = 1.5f;

}  // namespace

void PivotChupaChups::Awake() {
  if (!animator) animator = GetComponent<Animator>();
}

void PivotChupaChups::Start() {
  // The call is made by name, so renaming the method means changing this string too.
  if (isDelay) Invoke("ToEnableAnimator", kDelay);
}

void PivotChupaChups::ToEnableAnimator() { animator->SetEnabled(true); }

void PivotChupaChups::Reflect(TypeBuilder<PivotChupaChups>& t) {
  t.Field("animator", &PivotChupaChups::animator).Field("isDelay", &PivotChupaChups::isDelay);
  t.Operation("ToEnableAnimator", &PivotChupaChups::ToEnableAnimator);
}

}  // namespace tumble
