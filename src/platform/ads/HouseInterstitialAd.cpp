/*
 * Carries one interstitial from load to close across two threads. LoadAd posts a delayed job,
 * FinishLoad stores the creative on the worker, Show turns it into an overlay, and Closed frees
 * the ad for the next showing. The mutex guards the load number, the stored creative and the
 * showing flag. It is released before events are raised, so a handler can call back into the ad
 * without deadlocking.
 */
#include "platform/ads/HouseInterstitialAd.h"

#include "platform/ads/HouseAdOverlay.h"
#include "platform/ads/HouseAdSettings.h"
#include "platform/ads/HouseInterstitialSdk.h"
#include "platform/core/Debug.h"
#include "platform/core/SceneRunner.h"
#include "platform/system/Application.h"

namespace tumble {

void HouseInterstitialAd::LoadAd(AdType) {
  unsigned long load = 0;
  {
    std::lock_guard lock(mutex_);
    // Numbers each load so that a superseded job can recognise itself: after two quick calls the
    // first job carries 1, finds 2 here and ends without an event.
    load = ++loads_;
    loaded_.reset();
  }
  // The job shares ownership of the ad, so the ad must itself be held by a shared_ptr.
  sdk_.worker().Post(HouseAdSettings::Current().loadDelaySeconds,
                     [self = shared_from_this(), load] { self->FinishLoad(load); });
}

void HouseInterstitialAd::FinishLoad(unsigned long load) {
  HouseAdCreative creative;
  // Taken before the load number is checked, so a superseded load still uses up a turn of the
  // rotation.
  const bool found = sdk_.NextCreative(creative);
  {
    std::lock_guard lock(mutex_);
    if (load != loads_) return;  // a later load is under way and will report instead
    if (found) loaded_ = creative;
  }
  if (found) {
    onAdLoaded.Raise();
  } else {
    onAdFailedToLoad.Raise("no house ads to show");
  }
}

bool HouseInterstitialAd::Show(const std::string&) {
  SceneRunner* runner = SceneRunner::current();
  HouseAdCreative creative;
  {
    std::lock_guard lock(mutex_);
    if (!loaded_ || showing_ || runner == nullptr) return false;
    creative = *loaded_;
    // Showing consumes the creative, so another LoadAd is needed before the next Show can succeed.
    loaded_.reset();
    showing_ = true;
  }
  const HouseAdSettings& settings = HouseAdSettings::Current();
  HouseAdOverlay& overlay = HouseAdOverlay::Show(runner->scene(), creative, Application::systemLanguage());
  overlay.closeDelay = settings.closeDelaySeconds;
  overlay.autoCloseAfter = settings.autoCloseAfterSeconds.value_or(-1.0f);
  overlay.onClosed = [self = shared_from_this()] { self->Closed(); };
  sdk_.CountShown();
  Debug::Log("house ads: interstitial \"" + creative.titleEnglish + "\" shown");
  // Posted with no delay instead of raised here, because events must come from the worker thread.
  sdk_.worker().Post(0.0, [self = shared_from_this()] { self->onAdShown.Raise(); });
  return true;
}

void HouseInterstitialAd::Closed() {
  {
    std::lock_guard lock(mutex_);
    showing_ = false;
  }
  Debug::Log("house ads: interstitial closed");
  sdk_.worker().Post(0.0, [self = shared_from_this()] { self->onAdClosed.Raise(); });
}

bool HouseInterstitialAd::loaded() const {
  std::lock_guard lock(mutex_);
  return loaded_.has_value();
}

bool HouseInterstitialAd::showing() const {
  std::lock_guard lock(mutex_);
  return showing_;
}

}  // namespace tumble
