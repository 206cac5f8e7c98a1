#pragma once

#include <optional>

namespace tumble {

// How the house ads behave. The app sets them once at start-up (a headless run closes its
// ads by itself and loads without waiting); tests set their own and Reset afterwards.
struct HouseAdSettings {
  // Real seconds an interstitial takes to load on the SDK's thread.
  double loadDelaySeconds = 0.5;
  // Game seconds before an interstitial's close control appears.
  float closeDelaySeconds = 3.0f;
  // Game seconds the trailer plays before its close control appears (its clip's length).
  float videoSeconds = 5.0f;
  // Game seconds after a video closes before the next one is ready.
  float videoReloadSeconds = 20.0f;
  // When set, an ad on screen closes by itself this many game seconds after its close
  // control appeared (no one is there to press it in a headless run).
  std::optional<float> autoCloseAfterSeconds;

  static HouseAdSettings& Current();
  static void Reset() { Current() = HouseAdSettings{}; }
};

}  // namespace tumble
