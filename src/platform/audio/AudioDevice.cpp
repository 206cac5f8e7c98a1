/*
 * Holds the one device that game code plays through, and chooses it at startup. Current creates a
 * silent device whenever the slot is empty, so callers get a usable reference even after
 * Use(nullptr).
 */
#include "platform/audio/AudioDevice.h"

#include <string>

#include "platform/audio/GameClockAudioDevice.h"
#include "platform/audio/SdlMixerDevice.h"
#include "platform/audio/SilentAudioDevice.h"
#include "platform/core/Debug.h"

namespace tumble {

namespace {

std::unique_ptr<AudioDevice>& CurrentSlot() {
  static std::unique_ptr<AudioDevice> device;
  return device;
}

}  // namespace

// The old device is destroyed here, so a reference obtained earlier from Current must not be kept
// across this call.
void AudioDevice::Use(std::unique_ptr<AudioDevice> device) { CurrentSlot() = std::move(device); }

AudioDevice& AudioDevice::Current() {
  std::unique_ptr<AudioDevice>& slot = CurrentSlot();
  if (!slot) slot = std::make_unique<SilentAudioDevice>();
  return *slot;
}

void AudioDevice::UseMixerOrSilent(bool gameClock) {
  std::string error;
  if (std::unique_ptr<SdlMixerDevice> mixer = SdlMixerDevice::Open(&error)) {
    if (gameClock) {
      Use(std::make_unique<GameClockAudioDevice>(std::move(mixer)));
    } else {
      Use(std::move(mixer));
    }
    return;
  }
  Debug::LogWarning("audio: no output device (" + error + "); sounds are silent");
  Use(std::make_unique<SilentAudioDevice>());
}

// Increments before returning, so the first id is 1 and kNoVoice is not handed out.
AudioDevice::Voice AudioDevice::NextVoice() {
  static Voice next = kNoVoice;
  return ++next;
}

}  // namespace tumble
