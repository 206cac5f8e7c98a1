#pragma once

#include <string>

#include "platform/ads/AdEvent.h"
#include "platform/ads/AdType.h"

namespace tumble {

// One interstitial of the interstitial SDK: load it, then show it once it has loaded. Its
// four events come from the SDK's own thread, never from the main thread.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;

  AdEvent<> onAdLoaded;
  AdEvent<> onAdShown;
  AdEvent<> onAdClosed;
  // Carries the SDK's reason.
  AdEvent<const std::string&> onAdFailedToLoad;

  // Main thread. Ends in onAdLoaded or onAdFailedToLoad.
  virtual void LoadAd(AdType type) = 0;
  // Main thread. Shows the loaded ad (an empty placement is no placement tag); false when
  // none is loaded or one is on screen. Ends in onAdShown and, once closed, onAdClosed.
  virtual bool Show(const std::string& placement = "") = 0;
};

}  // namespace tumble
