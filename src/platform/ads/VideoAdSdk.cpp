/*
 * Chooses the video network in use: the bound pointer, which its caller keeps alive, or else the
 * house one.
 */
#include "platform/ads/VideoAdSdk.h"

#include "platform/ads/HouseVideoAdSdk.h"

namespace tumble {

namespace {

VideoAdSdk*& Bound() {
  static VideoAdSdk* sdk = nullptr;
  return sdk;
}

}  // namespace

VideoAdSdk& VideoAdSdk::Instance() {
  VideoAdSdk* sdk = Bound();
  return sdk != nullptr ? *sdk : HouseVideoAdSdk::Instance();
}

void VideoAdSdk::Use(VideoAdSdk* sdk) { Bound() = sdk; }

}  // namespace tumble
