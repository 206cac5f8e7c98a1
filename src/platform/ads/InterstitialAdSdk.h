#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads/InterstitialAd.h"

namespace tumble {

// The interstitial ad network, as the game calls it. Main thread only.
class InterstitialAdSdk {
 public:
  virtual ~InterstitialAdSdk() = default;

  // The SDK's shared instance: the house ads bundled with the game unless Use bound another.
  static InterstitialAdSdk& Instance();
  // Binds an SDK the caller owns (a test's recording double); nullptr restores the house ads.
  static void Use(InterstitialAdSdk* sdk);

  virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd() = 0;
  // consentType names the kind of consent to the network; timestamp in milliseconds since
  // 1970-01-01 00:00 UTC.
  virtual void SetUserConsent(const std::string& consentType, bool granted, std::int64_t timestampMilliseconds) = 0;
};

}  // namespace tumble
