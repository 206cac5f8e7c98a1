/*
 * Runs the single video placement as a small state machine. IsReady tests the placement name, the
 * showing flag and the reload wait. Show repeats that test, opens the trailer overlay and marks it
 * as showing, and the overlay's onClosed leads to Closed, which starts the wait. Metadata is only
 * collected, for reading back as text.
 */
#include "platform/ads/HouseVideoAdSdk.h"

#include "platform/ads/HouseAdCreative.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/ads/HouseAdSettings.h"
#include "platform/core/Debug.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/system/Application.h"

namespace tumble {

HouseVideoAdSdk& HouseVideoAdSdk::Instance() {
  static HouseVideoAdSdk sdk;
  return sdk;
}

void HouseVideoAdSdk::SetMetaData(const AdMetaData& metaData) {
  // Merges key by key: a repeated key takes the new value, and other keys of the category stay.
  for (const auto& [key, value] : metaData.entries()) metaData_[metaData.category()][key] = value;
}

bool HouseVideoAdSdk::IsReady(const std::string& placement) {
  if (placement != kPlacement || showing_) return false;
  // A clock that went back (a new run in the same process) counts as long enough.
  return !everClosed_ || Time::time < closedAt_ ||
         Time::time >= closedAt_ + HouseAdSettings::Current().videoReloadSeconds;
}

void HouseVideoAdSdk::Show(const std::string& placement) {
  if (!IsReady(placement)) {
    Debug::LogWarning("house ads: the video placement \"" + placement + "\" is not ready; nothing shown");
    return;
  }
  SceneRunner* runner = SceneRunner::current();
  // With no scene running, nothing is recorded and the placement stays ready.
  if (runner == nullptr) return;
  const HouseAdSettings& settings = HouseAdSettings::Current();
  HouseAdOverlay& overlay = HouseAdOverlay::Show(runner->scene(), HouseAdCreative::Trailer(), Application::systemLanguage());
  overlay.closeDelay = settings.videoSeconds;
  overlay.autoCloseAfter = settings.autoCloseAfterSeconds.value_or(-1.0f);
  // The raw pointer relies on the SDK being a static singleton that outlives the overlay.
  overlay.onClosed = [this] { Closed(); };
  showing_ = true;
  ++videosShown_;
  Debug::Log("house ads: video shown");
}

void HouseVideoAdSdk::Closed() {
  showing_ = false;
  everClosed_ = true;
  // The reload wait starts at closing, not at showing: closed at 40 with a reload of 20, the
  // placement is ready again from 60.
  closedAt_ = Time::time;
  Debug::Log("house ads: video closed");
}

std::string HouseVideoAdSdk::MetaDataText() const {
  std::string text;
  for (const auto& [category, entries] : metaData_) {
    // Maps iterate in key order, so entries come out sorted by category and key, not by arrival.
    for (const auto& [key, value] : entries) text += (text.empty() ? "" : ", ") + category + "." + key + "=" + value;
  }
  return text;
}

void HouseVideoAdSdk::Reset() {
  metaData_.clear();
  videosShown_ = 0;
  showing_ = false;
  everClosed_ = false;
  closedAt_ = 0.0;
}

}  // namespace tumble
