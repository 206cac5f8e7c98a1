/*
 * Turns touch events into movement of the runner. Awake looks up the runner's body and control
 * component, which OnEnable and JumpTouch then use, so it has to run before either. Drags write
 * the runner's position directly, while a jump goes through the physics body as a force.
 */
#include "runner/TapScreenForPayer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/FloatText.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/PointerEventData.h"
#include "runner/PlayerControl.h"

namespace tumble {

void TapScreenForPayer::Awake() {
  rigidBodyPlayer = player->GetComponent<Rigidbody>();
  playerControl = rigidBodyPlayer->gameObject().GetComponent<PlayerControl>();
}

void TapScreenForPayer::OnEnable() {
  // Switching the floor off first makes the second call a real change even when it was already
  // active.
  floorMove->SetActive(false);
  floorMove->SetActive(true);
  playerControl->StartSessionGame();
}

// Nothing to prepare: a drag event brings its own delta, so no starting point is kept.
void TapScreenForPayer::OnBeginDrag(const PointerEventData&) {}

void TapScreenForPayer::OnDrag(const PointerEventData& eventData) {
  // A move that is no number would put the runner nowhere: the event is dropped instead.
  const float move = eventData.delta.x / deltaMove;
  // An infinite deltaMove needs its own test, since a finite drag divided by it gives 0 and would
  // pass the last one. The last test catches a tiny deltaMove that makes the quotient overflow.
  if (!std::isfinite(eventData.delta.x) || deltaMove == 0.0f || !std::isfinite(deltaMove) || !std::isfinite(move)) {
    Debug::LogError("TapScreenForPayer on '" + gameObject().Path() + "': drag of " +
                    FloatText::Shortest(eventData.delta.x) + " px with deltaMove " + FloatText::Shortest(deltaMove) +
                    " ignored");
    return;
  }
  deltaX = eventData.delta.x;
  Debug::Log("eventData.delta.x = " + FloatText::Shortest(deltaX));
  const Vector3 p = player->transform().position();
  // With deltaMove at 100, a drag of 50 px adds 0.5: from x = 5.9 that gives 6.4, which is held at
  // 6.12.
  const float x = std::clamp(p.x + deltaX / deltaMove, kMinX, kMaxX);
  player->transform().SetPosition({x, p.y, p.z});
}

void TapScreenForPayer::OnEndDrag(const PointerEventData&) {}

void TapScreenForPayer::JumpTouch() {
  // Acceleration leaves the body's mass out of the result. In a physics step of 0.02 s, an
  // upImpulse of 100 adds 2 m/s upwards.
  if (playerControl->isAtEarth) rigidBodyPlayer->AddForce({0.0f, upImpulse, 0.0f}, ForceMode::Acceleration);
}

void TapScreenForPayer::Reflect(TypeBuilder<TapScreenForPayer>& t) {
  // This class writes the State entries itself and only reads the Field entries.
  t.State("deltaX", &TapScreenForPayer::deltaX)
      .Field("player", &TapScreenForPayer::player)
      .State("rigidBodyPlayer", &TapScreenForPayer::rigidBodyPlayer)
      .State("playerControl", &TapScreenForPayer::playerControl)
      .Field("floorMove", &TapScreenForPayer::floorMove)
      .Field("deltaMove", &TapScreenForPayer::deltaMove)
      .Field("upImpulse", &TapScreenForPayer::upImpulse);
  t.Operation("JumpTouch", &TapScreenForPayer::JumpTouch);
}

}  // namespace tumble
