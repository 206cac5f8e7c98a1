/*
 * Remembers one world position and returns the character to it, choosing by the exact,
 * case-sensitive name of the volume entered.
 */
#include "menu/GuyInteractive.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"

namespace tumble {

// Gives "deathZone" a place to return to before any save volume is touched, replacing whatever
// value saveVector held.
void GuyInteractive::Start() { saveVector = transform().position(); }

void GuyInteractive::OnTriggerEnter(Collider& other) {
  const std::string& volume = other.gameObject().name;
  // The character's own place, not the volume's.
  if (volume == "TriggerSavePos") saveVector = transform().position();
  if (volume == "deathZone") transform().SetPosition(saveVector);
}

void GuyInteractive::Reflect(TypeBuilder<GuyInteractive>& t) { t.Field("saveVector", &GuyInteractive::saveVector); }

}  // namespace tumble
