#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ads/HouseAdCreative.h"
#include "platform/ads/InterstitialAd.h"

namespace tumble {

class HouseInterstitialSdk;

// One house interstitial. LoadAd and Show run on the main thread, the load itself and every
// event on the SDK's worker thread. A later load supersedes one still under way. Jobs on the
// worker keep the ad alive, so dropping it while a load runs is safe.
class HouseInterstitialAd final : public InterstitialAd, public std::enable_shared_from_this<HouseInterstitialAd> {
 public:
  explicit HouseInterstitialAd(HouseInterstitialSdk& sdk) : sdk_(sdk) {}

  void LoadAd(AdType type) override;
  bool Show(const std::string& placement = "") override;

  bool loaded() const;
  bool showing() const;

 private:
  void FinishLoad(unsigned long load);
  void Closed();

  HouseInterstitialSdk& sdk_;
  mutable std::mutex mutex_;
  unsigned long loads_ = 0;
  std::optional<HouseAdCreative> loaded_;
  bool showing_ = false;
};

}  // namespace tumble
