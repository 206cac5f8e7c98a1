// Centre of mass, step prediction along world z, the walk reset and the debug drawing.
#include "platform/core/DebugDraw.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "ragdoll/WobController.h"

namespace tumble {

// Mass-weighted mean of the part positions: masses 1 and 3 at heights 0 and 2 give 6 / 4 = 1.5.
// The total mass must not be zero.
void WobController::CenterOfMass() {
  Vector3 weighted;
  float total = 0.0f;
  for (int i = 0; i < kPartCount; ++i) {
    const float m = PartBody(i).mass;
    weighted += PartObject(i).transform().position() * m;
    total += m;
  }
  CenterOfMassPoint = weighted / total;
  COMP->transform().SetPosition(CenterOfMassPoint);
}

void WobController::StepPrediction() {
  // Runs before the flags are updated, so it acts on those left by the previous pass.
  ResetWalkCycle();
  const float c = COMP->transform().position().z;
  const float r = PartObject(kRightFoot).transform().position().z;
  const float l = PartObject(kLeftFoot).transform().position().z;

  // With the centre at 1.0 and the feet at 1.2 and 1.5 the body lags behind both, hence backward.
  // Between the feet, a held key keeps the flags.
  if (c < r && c < l) {
    WalkBackward = true;
  } else if (!isKeyDown) {
    WalkBackward = false;
  }
  if (c > r && c > l) {
    WalkForward = true;
  } else if (!isKeyDown) {
    WalkForward = false;
  }
}

// Clearing the alert flags lets Walking choose the first foot anew.
void WobController::ResetWalkCycle() {
  if (WalkForward || WalkBackward) return;
  Step_R_timer = 0.0f;
  Step_L_timer = 0.0f;
  StepRight = false;
  StepLeft = false;
  Alert_Leg_Right = false;
  Alert_Leg_Left = false;
}

void WobController::OnDrawGizmos() {
  if (!editorDebugMode) return;
  const Transform& root = Root->transform();
  // Same origin, direction and length as the ray in GroundCheck.
  DebugDraw::DrawLine(root.position(), root.position() - root.up() * balanceHeight, Color::Green());
  if (useStepPrediction) DebugDraw::DrawWireSphere(COMP->transform().position(), 0.3f, Color::Yellow());
}

}  // namespace tumble
