#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/media/VideoPlayer.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"

namespace tumble {

// A horizontal bar on its own image that fills in step with the player and seeks to
// where it is pressed or dragged, from the left edge (the start) to the right (the end).
class VideoProgressBar : public Component, public IPointerDownHandler, public IDragHandler {
 private:
  Ref<VideoPlayer> videoPlayer;
  Ref<Image> progress;

 public:
  void Awake() override;
  void Update() override;
  void OnPointerDown(const PointerEventData& eventData) override;
  void OnDrag(const PointerEventData& eventData) override;

  static void Reflect(TypeBuilder<VideoProgressBar>& t);

 private:
  void TrySkip(const PointerEventData& eventData);
  void SkipToPercent(float pct);
};

}  // namespace tumble
