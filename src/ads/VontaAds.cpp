/*
 * Decides whether the player must pass the consent gate, then runs the consent step that sets up
 * the adverts. Awake either stops at the age check or goes straight to TapConsent; the two answer
 * methods store the result and go there too. TapConsent starts the flag request, replaces the
 * interstitial and passes the consent to both ad SDKs. The gate's outcome lives in PlayerPrefs,
 * while the ad handlers share interstitialReady and are bound to the current ad through adEvents.
 */
#include "ads/VontaAds.h"

#include <cstdint>

#include "platform/ads/InterstitialAdSdk.h"
#include "platform/ads/VideoAdSdk.h"
#include "platform/core/ScriptError.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Application.h"
#include "platform/system/SystemClock.h"

namespace tumble {

namespace {

constexpr const char* kGatePassedKey = "isShowedGdprPanelInt";
constexpr const char* kConsentType = "pas";

}  // namespace

VontaAds::~VontaAds() {
  // First of all: from here on no handler on the SDK's thread reaches this controller.
  adEvents.Close();
}

// Unknown counts as exempt, so a device whose language is not recognised skips the gate. A
// language missing from the list falls to the default and gets the gate, which also holds for a
// value added to the enum later.
bool VontaAds::IsExemptFromConsentGate(SystemLanguage language) {
  switch (language) {
    case SystemLanguage::Afrikaans:
    case SystemLanguage::Arabic:
    case SystemLanguage::Belarusian:
    case SystemLanguage::Chinese:
    case SystemLanguage::Indonesian:
    case SystemLanguage::Japanese:
    case SystemLanguage::Korean:
    case SystemLanguage::Russian:
    case SystemLanguage::Thai:
    case SystemLanguage::Ukrainian:
    case SystemLanguage::Vietnamese:
    case SystemLanguage::ChineseSimplified:
    case SystemLanguage::Unknown:
      return true;
    default:
      return false;
  }
}

void VontaAds::Awake() {
  if (!vontaAds) {
    vontaAds = this;
  } else if (vontaAds != this) {
    // A second controller (its scene loaded again) goes, and does nothing before it goes:
    // no second request, no handlers on an object about to be freed, no second consent.
    Destroy(&gameObject());
    return;
  }
  DontDestroyOnLoad(&gameObject());
  counterGetRateUs = 0;
  // Nothing is stored before the first answer, so the fallback 0 means the gate has not been
  // passed.
  isShowedGdprPanelInt = PlayerPrefs::GetInt(kGatePassedKey, 0);
  systemLanguage = Application::systemLanguage();
  if (isShowedGdprPanelInt == 0) {
    if (!IsExemptFromConsentGate(systemLanguage)) {
      age12Check->SetActive(true);
      // The consent step waits here: no advert is requested until UserAgreeGdpr or
      // UserNOTAgreeGdpr calls TapConsent.
      return;
    }
    // An exempt device is stored as having passed, so a later run skips the gate even if the
    // device language has changed to one that needs it.
    isShowedGdprPanelInt = 1;
    PlayerPrefs::SetInt(kGatePassedKey, 1);
  }
  TapConsent(true);
}

// Can run more than once in a run, for example when the player answers again; each call asks for
// the flag anew and puts a new ad object in place of the old one.
void VontaAds::TapConsent(bool consentResultUser) {
  // Back to no advert mode until the request brings an answer; VideoSendOut does nothing but its
  // rate-us count while this is 0.
  toPrmReqst = 0;
  StartTask(RequestForAds());

  // The earlier ad object is dropped; its handlers go quiet with the gate's renewal.
  interstitialAd = InterstitialAdSdk::Instance().CreateInterstitialAd();
  // Renewed before the handlers below are wrapped, so that they belong to the new ad object and
  // those of the previous one no longer get through.
  adEvents.Renew(*this);
  interstitialAd->onAdLoaded.Subscribe(adEvents.Guarded([this] { interstitialReady = true; }));
  interstitialAd->onAdShown.Subscribe(adEvents.Guarded([this] { interstitialReady = false; }));
  // The close comes on the SDK's thread, where interstitialAd may be being replaced: the
  // reload runs on the main thread.
  interstitialAd->onAdClosed.Subscribe(adEvents.OnMainThread([this] { CurrentInterstitial().LoadAd(AdType::Automatic); }));
  interstitialAd->onAdFailedToLoad.Subscribe(
      adEvents.Guarded<const std::string&>([this](const std::string&) { interstitialReady = false; }));
  // Loading starts only after all four handlers are subscribed, so no event of this load can come
  // before its handler.
  interstitialAd->LoadAd(AdType::Automatic);

  // Whole milliseconds since 1970-01-01 00:00 UTC, the part of a millisecond cut off.
  const std::int64_t timestamp = SystemClock::UtcNowMilliseconds();
  InterstitialAdSdk::Instance().SetUserConsent(kConsentType, consentResultUser, timestamp);

  AdMetaData gdprMetaData("gdpr");
  gdprMetaData.Set("consent", consentResultUser ? "true" : "false");
  VideoAdSdk::Instance().SetMetaData(gdprMetaData);
}

void VontaAds::UserAgreeGdpr() {
  gdprConsentScreen->SetActive(false);
  age12Check->SetActive(false);
  isShowedGdprPanelInt = 1;
  PlayerPrefs::SetInt(kGatePassedKey, 1);
  TapConsent(true);
}

// A refusal is stored as 0, the same value as no answer, so on a device that is not exempt the
// next run shows the age check again. The consent step still runs, with false for both networks.
void VontaAds::UserNOTAgreeGdpr() {
  gdprConsentScreen->SetActive(false);
  age12Check->SetActive(false);
  isShowedGdprPanelInt = 0;
  PlayerPrefs::SetInt(kGatePassedKey, 0);
  TapConsent(false);
}

void VontaAds::PrivacyTransitionGo() { Application::OpenURL(privacyRef); }

// Turns a missing ad object into a script error instead of a null dereference; the pointer is
// empty until the first TapConsent.
InterstitialAd& VontaAds::CurrentInterstitial() const {
  if (!interstitialAd) throw ScriptError("'interstitialAd' is not set (no consent step has run)");
  return *interstitialAd;
}

void VontaAds::Reflect(TypeBuilder<VontaAds>& t) {
  // The registered instance, the callback, the atomic flag and the ad pointer are exposed as plain
  // bools through getters.
  t.Property("vontaAds", &VontaAds::IsRegisteredProperty)
      .State("isRateUS", &VontaAds::isRateUS)
      .State("counterGetRateUs", &VontaAds::counterGetRateUs)
      .Field("rateUsObj", &VontaAds::rateUsObj)
      .State("toPrmReqst", &VontaAds::toPrmReqst)
      .State("getString", &VontaAds::getString)
      .Property("plasticDelegate", &VontaAds::PlasticDelegateProperty)
      .Field("gdprConsentScreen", &VontaAds::gdprConsentScreen)
      .Field("age12Check", &VontaAds::age12Check)
      .Property("interstitialReady", &VontaAds::InterstitialReadyProperty)
      .Property("interstitialAd", &VontaAds::HasInterstitialProperty)
      .Field("privacyRef", &VontaAds::privacyRef)
      .Field("rateUsRef", &VontaAds::rateUsRef)
      .State("isShowedGdprPanelInt", &VontaAds::isShowedGdprPanelInt)
      .State("systemLanguage", &VontaAds::systemLanguage)
      .Field("flagRequestAddress", &VontaAds::flagRequestAddress);
  t.Operation("UserAgreeGdpr", &VontaAds::UserAgreeGdpr)
      .Operation("UserNOTAgreeGdpr", &VontaAds::UserNOTAgreeGdpr)
      .Operation("PrivacyTransitionGo", &VontaAds::PrivacyTransitionGo)
      .Operation("TapConsent", &VontaAds::TapConsent)
      .Operation("LoopVonta", &VontaAds::LoopVonta)
      .Operation("LoopVontaStop", &VontaAds::LoopVontaStop)
      .Operation("VideoSendOut", &VontaAds::VideoSendOut)
      .Operation("RateUsHere", &VontaAds::RateUsHere);
}

}  // namespace tumble
