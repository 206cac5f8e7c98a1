/*
 * Spins its object without scaling by time: 120 degrees per step is a third of a turn.
 */
#include "runner/CrestRotate.h"

#include "platform/core/Transform.h"

namespace tumble {

void CrestRotate::FixedUpdate() { transform().Rotate(0.0f, rotateSpeed, 0.0f); }

void CrestRotate::Reflect(TypeBuilder<CrestRotate>& t) { t.Field("rotateSpeed", &CrestRotate::rotateSpeed); }

}  // namespace tumble
