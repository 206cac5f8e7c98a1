/*
 * Makes the repeated advert attempts and the rate-us prompt that rides on them. Each VideoSendOut
 * first counts towards the prompt, then shows an advert according to toPrmReqst, if one is ready.
 */
#include "ads/VontaAds.h"
#include "platform/ads/VideoAdSdk.h"
#include "platform/core/Debug.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Application.h"

namespace tumble {

namespace {

constexpr float kAttemptSeconds = 15.0f;
constexpr int kAttemptsPerRateUsCheck = 4;
constexpr const char* kRatedKey = "isRateUS";
constexpr const char* kVideoPlacement = "video";

}  // namespace

void VontaAds::LoopVonta() { InvokeRepeating("VideoSendOut", kAttemptSeconds, kAttemptSeconds); }

void VontaAds::LoopVontaStop() { CancelInvoke(); }

void VontaAds::VideoSendOut() {
  RateUsCheck();
  if (toPrmReqst == 3) {
    if (interstitialReady) CurrentInterstitial().Show();
    Debug::Log("РЕКЛАМА = 3");
    return;
  }
  if (toPrmReqst == 2) {
    VideoAdSdk& video = VideoAdSdk::Instance();
    // Mode 2 prefers the video and falls back to the interstitial; with neither ready the attempt
    // passes without an advert.
    if (video.IsReady(kVideoPlacement)) {
      video.Show(kVideoPlacement);
    } else if (interstitialReady) {
      CurrentInterstitial().Show();
    }
    Debug::Log("РЕКЛАМА = 2");
  }
}

void VontaAds::RateUsCheck() {
  counterGetRateUs += 1;
  // Attempts 1 to 3 stop here and the 4th resets the count, so at 15 s apart the checks come at 60
  // s, 120 s and so on.
  if (counterGetRateUs < kAttemptsPerRateUsCheck) return;
  counterGetRateUs = 0;
  isRateUS = PlayerPrefs::GetInt(kRatedKey, 0);
  if (isRateUS == 0) rateUsObj->SetActive(true);
}

void VontaAds::RateUsHere() {
  isRateUS = 1;
  PlayerPrefs::SetInt(kRatedKey, 1);
  rateUsObj->SetActive(false);
  Application::OpenURL(rateUsRef);
}

}  // namespace tumble
