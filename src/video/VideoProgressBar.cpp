/*
 * Fills the image by the share of frames played and turns presses and drags into seeks. Both
 * gestures take one path: the screen point becomes a local one, its place between the rect's edges
 * a fraction, and the fraction a frame number.
 */
#include "video/VideoProgressBar.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/GameObject.h"
#include "platform/core/ScriptError.h"
#include "platform/core/Vector2.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

namespace tumble {

void VideoProgressBar::Awake() { progress = GetComponent<Image>(); }

void VideoProgressBar::Update() {
  // A count of 0 would divide by zero, so the fill keeps its last value until frames are known.
  if (videoPlayer->frameCount() != 0) {
    progress->fillAmount = static_cast<float>(videoPlayer->frame()) / static_cast<float>(videoPlayer->frameCount());
  }
}

void VideoProgressBar::OnPointerDown(const PointerEventData& eventData) { TrySkip(eventData); }

void VideoProgressBar::OnDrag(const PointerEventData& eventData) { TrySkip(eventData); }

void VideoProgressBar::TrySkip(const PointerEventData& eventData) {
  const RectTransform* rect = progress->GetComponent<RectTransform>();
  if (rect == nullptr) throw ScriptError("'progress' has no RectTransform");
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, eventData.position, local)) return;
  const Rect2D r = rect->rect();
  const float left = r.x;
  const float right = r.x + r.width;
  // With x = -100 and width 400, a local x of 0 gives 100 / 400 = 0.25. A drag past an edge holds
  // at 0 or 1, and a rect of no width gives 0 instead of dividing by zero.
  const float fraction = right == left ? 0.0f : std::clamp((local.x - left) / (right - left), 0.0f, 1.0f);
  SkipToPercent(fraction);
}

void VideoProgressBar::SkipToPercent(float pct) {
  const float target = static_cast<float>(videoPlayer->frameCount()) * pct;
  // The cast drops the remainder: 0.25 of 250 frames is 62.5, so frame 62.
  videoPlayer->SetFrame(static_cast<std::int64_t>(target));
}

void VideoProgressBar::Reflect(TypeBuilder<VideoProgressBar>& t) {
  t.Field("videoPlayer", &VideoProgressBar::videoPlayer);
  t.State("progress", &VideoProgressBar::progress);
}

}  // namespace tumble
