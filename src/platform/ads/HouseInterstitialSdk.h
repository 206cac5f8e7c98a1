#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ads/AdWorker.h"
#include "platform/ads/HouseAdCreative.h"
#include "platform/ads/InterstitialAdSdk.h"

namespace tumble {

// The interstitial network bundled with the game: it advertises the game's own skins and
// modes. Ads load on the SDK's worker thread after HouseAdSettings' load delay and raise all
// four events from there; a shown ad is a HouseAdOverlay in the running scene.
class HouseInterstitialSdk final : public InterstitialAdSdk {
 public:
  // What SetUserConsent was last told.
  struct Consent {
    bool given = false;
    std::string type;
    bool granted = false;
    std::int64_t timestampMilliseconds = 0;
  };

  static HouseInterstitialSdk& Instance();

  std::shared_ptr<InterstitialAd> CreateInterstitialAd() override;
  void SetUserConsent(const std::string& consentType, bool granted, std::int64_t timestampMilliseconds) override;

  Consent consent() const;
  int adsCreated() const;
  int adsShown() const;
  // The adverts loads take turns with; an empty list makes every load fail. Any thread.
  void SetCreatives(std::vector<HouseAdCreative> creatives);
  // Back to the state of a new run: built-in creatives, nothing recorded. For tests.
  void Reset();
  AdWorker& worker() { return worker_; }

 private:
  friend class HouseInterstitialAd;

  HouseInterstitialSdk();
  // The worker thread's side of a load: the next creative in turn, or none.
  bool NextCreative(HouseAdCreative& out);
  void CountShown();

  mutable std::mutex mutex_;
  Consent consent_;
  int adsCreated_ = 0;
  int adsShown_ = 0;
  std::vector<HouseAdCreative> creatives_;
  std::size_t nextCreative_ = 0;
  // Last, so it stops before the state its jobs use goes.
  AdWorker worker_;
};

}  // namespace tumble
