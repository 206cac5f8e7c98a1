/*
 * Shows the images on a press and hides them through a countdown task started by the last release.
 * pressed_ holds the pointer ids still down, and the task shares deltaTime with DeltaTimeToZero,
 * so a reset takes effect in the running loop.
 */
#include "video/PregressBarAlphaControl.h"

#include "platform/core/Time.h"

namespace tumble {

void PregressBarAlphaControl::OnEnable() {
  // A finger that was down when the screen went away never lifted here.
  pressed_.clear();
  SetAlpha(0.0f);
}

void PregressBarAlphaControl::OnPointerDown(const PointerEventData& eventData) {
  // Ends a countdown still waiting from an earlier release, which would otherwise hide the images
  // under the finger.
  StopAllTasks();
  pressed_.insert(eventData.pointerId);
  SetAlpha(1.0f);
}

void PregressBarAlphaControl::OnPointerUp(const PointerEventData& eventData) {
  pressed_.erase(eventData.pointerId);
  if (!pressed_.empty()) return;
  StopAllTasks();
  StartTask(AfterUpHandler());
}

// Called 5 s into the wait, this moves the hide to about 12 s after the lift.
void PregressBarAlphaControl::DeltaTimeToZero() { deltaTime = 0.0f; }

Task PregressBarAlphaControl::AfterUpHandler() {
  deltaTime = 0.0f;
  while (deltaTime < kHideDelay) {
    deltaTime += Time::deltaTime;
    co_await NextFrame();
  }
  SetAlpha(0.0f);
}

void PregressBarAlphaControl::SetAlpha(float alpha) {
  for (int i = 0; i < allImages.Count(); ++i) allImages[static_cast<size_t>(i)]->color.a = alpha;
}

void PregressBarAlphaControl::Reflect(TypeBuilder<PregressBarAlphaControl>& t) {
  t.State("deltaTime", &PregressBarAlphaControl::deltaTime);
  t.Field("allImages", &PregressBarAlphaControl::allImages);
  t.Property("pressCount", &PregressBarAlphaControl::PressCount);
  t.Operation("DeltaTimeToZero", &PregressBarAlphaControl::DeltaTimeToZero);
}

}  // namespace tumble
