/*
 * Spins its object by a fixed angle per step, so the physics rate sets the turning speed.
 */
#include "runner/CenterRay.h"

#include "platform/core/Transform.h"

namespace tumble {

void CenterRay::FixedUpdate() { transform().Rotate(0.0f, speedRotate, 0.0f); }

void CenterRay::Reflect(TypeBuilder<CenterRay>& t) { t.Field("speedRotate", &CenterRay::speedRotate); }

}  // namespace tumble
