#pragma once

#include <set>

#include "platform/core/Component.h"
#include "platform/core/List.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/tasks/Task.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"

namespace tumble {

// Controls over a video that keep out of the way: invisible until the press surface (this
// object) is pressed, fully opaque from the press on, and invisible again 7 s after the
// last finger lifts. Only the alpha of each image changes, as a switch, not a fade.
class PregressBarAlphaControl : public Component, public IPointerDownHandler, public IPointerUpHandler {
 private:
  float deltaTime = 0.0f;

 public:
  List<Ref<Image>> allImages;

  static constexpr float kHideDelay = 7.0f;

  // Starts a waiting hide's 7 seconds afresh.
  void DeltaTimeToZero();

  void OnEnable() override;
  void OnPointerDown(const PointerEventData& eventData) override;
  void OnPointerUp(const PointerEventData& eventData) override;

  static void Reflect(TypeBuilder<PregressBarAlphaControl>& t);

 private:
  Task AfterUpHandler();
  void SetAlpha(float alpha);
  int PressCount() const { return static_cast<int>(pressed_.size()); }

  // The fingers on the surface. The one hide countdown starts when the last of them lifts:
  // one per release would let two fingers both count down the shared time.
  std::set<int> pressed_;
};

}  // namespace tumble
