/*
 * Pairs two devices: a silent one that decides how long a clip's voice lasts, and an output that
 * makes the sound. Callers hold the clock's id for clips, translated through voices_, and the
 * output's own id for streams. Both kinds come from the same counter, so one id cannot be in both
 * tables.
 */
#include "platform/audio/GameClockAudioDevice.h"

namespace tumble {

GameClockAudioDevice::GameClockAudioDevice(std::unique_ptr<AudioDevice> output) : output_(std::move(output)) {}

AudioDevice::Voice GameClockAudioDevice::Play(const AudioClip& clip, float volume, bool loop) {
  // Forgets pairs whose game-time length has passed; the output is not told, so a sound's tail may
  // ring out.
  std::erase_if(voices_, [this](const auto& entry) { return !clock_.IsPlaying(entry.first); });
  const Voice voice = clock_.Play(clip, volume, loop);
  // The output may return kNoVoice here; the clock's voice still lasts the full length, so game
  // logic sees no difference.
  voices_[voice] = output_->Play(clip, volume, loop);
  return voice;
}

void GameClockAudioDevice::Stop(Voice voice) {
  if (streams_.erase(voice) != 0) {
    output_->Stop(voice);
    return;
  }
  clock_.Stop(voice);
  if (const auto it = voices_.find(voice); it != voices_.end()) {
    output_->Stop(it->second);
    voices_.erase(it);
  }
}

void GameClockAudioDevice::SetVolume(Voice voice, float volume) {
  if (streams_.count(voice) != 0) output_->SetVolume(voice, volume);
  if (const auto it = voices_.find(voice); it != voices_.end()) output_->SetVolume(it->second, volume);
}

bool GameClockAudioDevice::IsPlaying(Voice voice) const {
  // Only streams ask the output; clips are answered by the clock alone.
  return streams_.count(voice) != 0 ? output_->IsPlaying(voice) : clock_.IsPlaying(voice);
}

AudioDevice::Voice GameClockAudioDevice::OpenStream() {
  const Voice stream = output_->OpenStream();
  streams_.insert(stream);
  return stream;
}

void GameClockAudioDevice::QueueSamples(Voice stream, const std::int16_t* samples, std::size_t frames) {
  if (streams_.count(stream) != 0) output_->QueueSamples(stream, samples, frames);
}

std::size_t GameClockAudioDevice::QueuedFrames(Voice stream) const {
  return streams_.count(stream) != 0 ? output_->QueuedFrames(stream) : 0;
}

void GameClockAudioDevice::ClearQueue(Voice stream) {
  if (streams_.count(stream) != 0) output_->ClearQueue(stream);
}

void GameClockAudioDevice::SetPaused(Voice stream, bool paused) {
  if (streams_.count(stream) != 0) output_->SetPaused(stream, paused);
}

}  // namespace tumble
