#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/InterstitialAd.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/system/SystemLanguage.h"
#include "platform/tasks/CallbackGate.h"
#include "platform/tasks/Task.h"

namespace tumble {

// The game's one controller of advertising, consent and the rate-us prompt. It survives
// scene changes and lives for the whole run. On creation it shows the consent gate (the
// age check, then the consent screen) or, on an exempt device or once the player agreed,
// runs the consent step at once. The consent step asks the flag server which advertising
// mode to use, loads an interstitial and hands the consent to both ad networks; an answer
// of 2 starts an advert attempt every 15 s, and every fourth attempt may show the rate-us
// prompt.
//
// All of it runs on the main thread except the interstitial's four event handlers, which
// run on the SDK's thread: they write only interstitialReady, an atomic flag, and hand
// the reload after a close to the main thread.
class VontaAds : public Component {
 public:
  using VideoFinished = std::function<void()>;

  static inline Ref<VontaAds> vontaAds;

 private:
  int isRateUS = 0;
  int counterGetRateUs = 0;

 public:
  Ref<GameObject> rateUsObj;

 private:
  int toPrmReqst = 0;
  std::string getString;

 public:
  VideoFinished plasticDelegate;
  Ref<GameObject> gdprConsentScreen;
  Ref<GameObject> age12Check;

 private:
  std::atomic<bool> interstitialReady{false};
  std::shared_ptr<InterstitialAd> interstitialAd;

 public:
  std::string privacyRef;
  std::string rateUsRef;

 private:
  int isShowedGdprPanelInt = 0;
  SystemLanguage systemLanguage = SystemLanguage::Unknown;

 public:
  // Where the advertising mode comes from; --flag-address overrides it.
  std::string flagRequestAddress = "http://127.0.0.1:8765/brawlo/brawlo1forvonta";

  ~VontaAds() override;

  // Creation: the single-instance rule and the consent gate.
  void Awake() override;

  void UserAgreeGdpr();
  void UserNOTAgreeGdpr();
  void PrivacyTransitionGo();
  void TapConsent(bool consentResultUser);

  void LoopVonta();
  void LoopVontaStop();
  void VideoSendOut();
  void RateUsHere();

  static bool IsExemptFromConsentGate(SystemLanguage language);

  static void Reflect(TypeBuilder<VontaAds>& t);

 private:
  Task RequestForAds();
  void RateUsCheck();
  InterstitialAd& CurrentInterstitial() const;

  bool InterstitialReadyProperty() const { return interstitialReady; }
  bool HasInterstitialProperty() const { return interstitialAd != nullptr; }
  bool PlasticDelegateProperty() const { return static_cast<bool>(plasticDelegate); }
  bool IsRegisteredProperty() const { return vontaAds == this; }

  // Lets the SDK thread's handlers reach this controller only for the current ad object.
  CallbackGate adEvents;
};

}  // namespace tumble
