/*
 * Puts the two ad component types into the shared type registry, each under its class name as a
 * string.
 */
#include "platform/ads/AdsTypes.h"

#include "platform/ads/AdNetworkStatus.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/reflect/TypeRegistry.h"

namespace tumble {

void RegisterAdsTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register<HouseAdOverlay>("HouseAdOverlay");
  r.Register<AdNetworkStatus>("AdNetworkStatus");
}

}  // namespace tumble
