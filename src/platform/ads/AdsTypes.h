#pragma once

namespace tumble {

// Registers the ad facility's component types: the house overlay (its close control calls
// it by name) and the status shown in the inspector.
void RegisterAdsTypes();

}  // namespace tumble
