/*
 * Collects the rigid bodies under its object in Awake, then clears the kinematic flag on all but
 * bodyRigidbody.
 */
#include "menu/RigidbodyInShop.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"

namespace tumble {

void RigidbodyInShop::Awake() {
  // Starts from an empty list, so entries already in it are neither kept nor duplicated;
  // bodyRigidbody is listed too if found.
  allRigidbodies.clear();
  for (Rigidbody* body : gameObject().GetComponentsInChildren<Rigidbody>()) allRigidbodies.push_back(body);
  for (const Ref<Rigidbody>& body : allRigidbodies) {
    // By identity: with bodyRigidbody unset, every body is released.
    if (!(bodyRigidbody == body.Get())) body->isKinematic = false;
  }
}

void RigidbodyInShop::Reflect(TypeBuilder<RigidbodyInShop>& t) {
  t.State("allRigidbodies", &RigidbodyInShop::allRigidbodies).Field("bodyRigidbody", &RigidbodyInShop::bodyRigidbody);
}

}  // namespace tumble
