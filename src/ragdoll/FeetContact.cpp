/*
 * Passes a foot's ground contact on to the controller, only while the character is airborne and
 * isJumping has ended.
 */
#include "ragdoll/FeetContact.h"

#include "platform/core/LayerMask.h"
#include "platform/physics/Collision.h"
#include "ragdoll/WobController.h"

namespace tumble {

void FeetContact::OnCollisionEnter(const Collision& collision) {
  // Otherwise a foot touching the ground during the jump would land it too early.
  if (Wob_Player->isJumping) return;
  if (!Wob_Player->inAir) return;
  if (collision.gameObject->layer == LayerMask::NameToLayer("Ground")) Wob_Player->PlayerLanded();
}

void FeetContact::Reflect(TypeBuilder<FeetContact>& t) { t.Field("Wob_Player", &FeetContact::Wob_Player); }

}  // namespace tumble
