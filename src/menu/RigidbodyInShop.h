#pragma once

#include "platform/core/Component.h"
#include "platform/core/List.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Rigidbody;

// Readies the shop's jointed mannequin when it is created: every rigid body on its object
// and its active descendants is handed to the simulation (kinematic flag cleared), except
// bodyRigidbody, which keeps the flag scene data gave it: the body it hangs from.
class RigidbodyInShop : public Component {
 public:
  List<Ref<Rigidbody>> allRigidbodies;
  Ref<Rigidbody> bodyRigidbody;

  void Awake() override;

  static void Reflect(TypeBuilder<RigidbodyInShop>& t);
};

}  // namespace tumble
