/*
 * Catches the player's body by parenting it to this sphere on contact, then frees it through a
 * delayed call. playerTransform carries the body from one step to the other.
 */
#include "runner/SphereChupaChups.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

namespace {

constexpr const char* kPlayerBody = "Guy 1 Player";
constexpr float kHold = 0.4f;

}  // namespace

void SphereChupaChups::OnCollisionEnter(const Collision& collision) {
  // The null test comes first because the name is read through the body.
  if (collision.rigidbody == nullptr || collision.rigidbody->gameObject().name != kPlayerBody) return;
  playerTransform = &collision.rigidbody->transform();
  playerTransform->SetParent(&transform(), true);
  // The string names the method below, so the two have to be renamed together.
  Invoke("FreePLayerTransformToGo", kHold);
}

void SphereChupaChups::FreePLayerTransformToGo() { playerTransform->SetParent(nullptr, true); }

void SphereChupaChups::Reflect(TypeBuilder<SphereChupaChups>& t) {
  t.State("playerTransform", &SphereChupaChups::playerTransform);
  t.Operation("FreePLayerTransformToGo", &SphereChupaChups::FreePLayerTransformToGo);
}

}  // namespace tumble
