/*
 * Hands out interstitials and keeps what they share: the recorded consent, the counters and the
 * rotation of creatives. One mutex guards all of it, because the main thread and the worker's load
 * jobs both reach it. Getters return copies made under the lock.
 */
#include "platform/ads/HouseInterstitialSdk.h"

#include "platform/ads/HouseInterstitialAd.h"

namespace tumble {

HouseInterstitialSdk& HouseInterstitialSdk::Instance() {
  static HouseInterstitialSdk sdk;
  return sdk;
}

HouseInterstitialSdk::HouseInterstitialSdk() : creatives_(HouseAdCreative::Interstitials()) {}

std::shared_ptr<InterstitialAd> HouseInterstitialSdk::CreateInterstitialAd() {
  {
    std::lock_guard lock(mutex_);
    ++adsCreated_;
  }
  return std::make_shared<HouseInterstitialAd>(*this);
}

void HouseInterstitialSdk::SetUserConsent(const std::string& consentType, bool granted,
                                          std::int64_t timestampMilliseconds) {
  std::lock_guard lock(mutex_);
  consent_ = {true, consentType, granted, timestampMilliseconds};
}

HouseInterstitialSdk::Consent HouseInterstitialSdk::consent() const {
  std::lock_guard lock(mutex_);
  return consent_;
}

int HouseInterstitialSdk::adsCreated() const {
  std::lock_guard lock(mutex_);
  return adsCreated_;
}

int HouseInterstitialSdk::adsShown() const {
  std::lock_guard lock(mutex_);
  return adsShown_;
}

void HouseInterstitialSdk::SetCreatives(std::vector<HouseAdCreative> creatives) {
  std::lock_guard lock(mutex_);
  creatives_ = std::move(creatives);
  // A new list starts from its first advert, whatever turn the old one had reached.
  nextCreative_ = 0;
}

void HouseInterstitialSdk::Reset() {
  // Resets only the recorded state; jobs already queued on the worker still run and draw from the
  // restored creatives.
  std::lock_guard lock(mutex_);
  consent_ = {};
  adsCreated_ = 0;
  adsShown_ = 0;
  creatives_ = HouseAdCreative::Interstitials();
  nextCreative_ = 0;
}

bool HouseInterstitialSdk::NextCreative(HouseAdCreative& out) {
  std::lock_guard lock(mutex_);
  if (creatives_.empty()) return false;
  // The counter keeps growing and the remainder wraps it: four creatives are served as 0, 1, 2, 3,
  // 0. The empty check above also keeps the remainder from dividing by zero.
  out = creatives_[nextCreative_ % creatives_.size()];
  ++nextCreative_;
  return true;
}

void HouseInterstitialSdk::CountShown() {
  std::lock_guard lock(mutex_);
  ++adsShown_;
}

}  // namespace tumble
