/*
 * Exposes the state of the two house ad SDKs as read-only properties. Each getter asks the SDK's
 * shared instance when called and stores nothing, so a reading is as current as the SDK's own.
 */
#include "platform/ads/AdNetworkStatus.h"

#include "platform/ads/HouseInterstitialSdk.h"
#include "platform/ads/HouseVideoAdSdk.h"

namespace tumble {

// The type and the granted flag are passed on without looking at given, unlike the timestamp
// below.
std::string AdNetworkStatus::ConsentType() const { return HouseInterstitialSdk::Instance().consent().type; }
bool AdNetworkStatus::ConsentGranted() const { return HouseInterstitialSdk::Instance().consent().granted; }

std::string AdNetworkStatus::ConsentTimestamp() const {
  // One copy serves both the test and the number, so they belong to the same consent; without a
  // given consent the text is empty, not a number.
  const HouseInterstitialSdk::Consent consent = HouseInterstitialSdk::Instance().consent();
  return consent.given ? std::to_string(consent.timestampMilliseconds) : "";
}

int AdNetworkStatus::InterstitialsCreated() const { return HouseInterstitialSdk::Instance().adsCreated(); }
int AdNetworkStatus::InterstitialsShown() const { return HouseInterstitialSdk::Instance().adsShown(); }
std::string AdNetworkStatus::VideoMetaData() const { return HouseVideoAdSdk::Instance().MetaDataText(); }
// Reports on the single placement kPlacement, not on the SDK as a whole.
bool AdNetworkStatus::VideoReady() const { return HouseVideoAdSdk::Instance().IsReady(HouseVideoAdSdk::kPlacement); }
int AdNetworkStatus::VideosShown() const { return HouseVideoAdSdk::Instance().videosShown(); }

void AdNetworkStatus::Reflect(TypeBuilder<AdNetworkStatus>& t) {
  t.Property("consentType", &AdNetworkStatus::ConsentType)
      .Property("consentGranted", &AdNetworkStatus::ConsentGranted)
      .Property("consentTimestamp", &AdNetworkStatus::ConsentTimestamp)
      .Property("interstitialsCreated", &AdNetworkStatus::InterstitialsCreated)
      .Property("interstitialsShown", &AdNetworkStatus::InterstitialsShown)
      .Property("videoMetaData", &AdNetworkStatus::VideoMetaData)
      .Property("videoReady", &AdNetworkStatus::VideoReady)
      .Property("videosShown", &AdNetworkStatus::VideosShown);
}

}  // namespace tumble
