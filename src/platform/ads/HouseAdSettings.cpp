/*
 * Keeps one process-wide settings object, created on first use and shared by reference.
 */
#include "platform/ads/HouseAdSettings.h"

namespace tumble {

HouseAdSettings& HouseAdSettings::Current() {
  static HouseAdSettings settings;
  return settings;
}

}  // namespace tumble
