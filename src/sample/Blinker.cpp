/*
 * Start sets up two timed calls by name: a repeating one that flips the target and counts, and a
 * single one that logs the count so far.
 */
#include "sample/Blinker.h"

#include "platform/core/Debug.h"

namespace tumble {

void Blinker::Start() {
  InvokeRepeating("Toggle", firstDelay, period);
  Invoke("Announce", 1.0f);
}

void Blinker::Toggle() {
  // Reads the target's own flag, so a change made elsewhere is flipped too rather than overridden.
  target->SetActive(!target->activeSelf());
  ++toggles;
}

void Blinker::Announce() { Debug::Log("sample: blinker has toggled " + std::to_string(toggles) + " times"); }

void Blinker::Reflect(TypeBuilder<Blinker>& t) {
  t.Field("target", &Blinker::target).Field("firstDelay", &Blinker::firstDelay).Field("period", &Blinker::period);
  t.State("toggles", &Blinker::toggles);
  t.Operation("Toggle", &Blinker::Toggle).Operation("Announce", &Blinker::Announce);
}

}  // namespace tumble
