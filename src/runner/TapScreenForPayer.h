#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/IBeginDragHandler.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IEndDragHandler.h"

namespace tumble {

class PlayerControl;
class Rigidbody;

// The touch surface of the runner course, over the whole screen: switching it on starts a
// run, dragging across it steers the runner sideways between the course's bounds, and a tap
// (scene data binds it to JumpTouch) makes the runner jump while it touches something.
class TapScreenForPayer : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  static constexpr float kMinX = -2.58f;
  static constexpr float kMaxX = 6.12f;

  Ref<GameObject> player;
  Ref<GameObject> floorMove;
  float deltaMove = 100.0f;  // drag pixels per world unit
  float upImpulse = 100.0f;  // m/s², for one physics step

  void Awake() override;
  void OnEnable() override;
  void OnBeginDrag(const PointerEventData& eventData) override;
  void OnDrag(const PointerEventData& eventData) override;
  void OnEndDrag(const PointerEventData& eventData) override;

  void JumpTouch();

  static void Reflect(TypeBuilder<TapScreenForPayer>& t);

 private:
  float deltaX = 0.0f;
  Ref<Rigidbody> rigidBodyPlayer;
  Ref<PlayerControl> playerControl;
};

}  // namespace tumble
