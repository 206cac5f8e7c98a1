#include "platform/audio/GameClockAudioDevice.h"

namespace tumble {

GameClockAudioDevice::GameClockAudioDevice(std::unique_ptr<AudioDevice> output) : output_(std::move(output)) {}

AudioDevice::Voice GameClockAudioDevice::Play(const AudioClip& clip, float volume, bool loop) {
  std::erase_if(voices_, [this](const auto& entry) { return !clock_.IsPlaying(entry.first); });
  const Voice voice = clock_.Play(clip, volume, loop);
  voices_[voice] = output_->Play(clip, volume, loop);
  return voice;
}

void GameClockAudioDevice::Stop(Voice voice) {
  clock_.Stop(voice);
  if (const auto it = voices_.find(voice); it != voices_.end()) {
    output_->Stop(it->second);
    voices_.erase(it);
  }
}

void GameClockAudioDevice::SetVolume(Voice voice, float volume) {
  if (const auto it = voices_.find(voice); it != voices_.end()) output_->SetVolume(it->second, volume);
}

bool GameClockAudioDevice::IsPlaying(Voice voice) const { return clock_.IsPlaying(voice); }

}  // namespace tumble
