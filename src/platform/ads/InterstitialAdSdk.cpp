/*
 * Chooses which interstitial network the game talks to. A bound pointer wins, and it must stay
 * valid until Use replaces it.
 */
#include "platform/ads/InterstitialAdSdk.h"

#include "platform/ads/HouseInterstitialSdk.h"

namespace tumble {

namespace {

InterstitialAdSdk*& Bound() {
  static InterstitialAdSdk* sdk = nullptr;
  return sdk;
}

}  // namespace

InterstitialAdSdk& InterstitialAdSdk::Instance() {
  InterstitialAdSdk* sdk = Bound();
  return sdk != nullptr ? *sdk : HouseInterstitialSdk::Instance();
}

void InterstitialAdSdk::Use(InterstitialAdSdk* sdk) { Bound() = sdk; }

}  // namespace tumble
