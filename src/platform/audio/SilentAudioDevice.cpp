/*
 * Imitates playback with clocks alone. A clip's voice is a start and end in game time, checked
 * when asked about. A stream is a count of queued frames with no samples kept; Advance settles
 * that count against the unscaled clock, and each call that reads or changes an open stream's
 * queue or pause state goes through it first.
 */
#include "platform/audio/SilentAudioDevice.h"

#include <algorithm>
#include <limits>

#include "platform/audio/AudioClip.h"
#include "platform/core/Time.h"

namespace tumble {

AudioDevice::Voice SilentAudioDevice::Play(const AudioClip& clip, float, bool loop) {
  // Drops finished voices here, so the table does not grow with every sound played.
  std::erase_if(voices_, [](const auto& entry) { return entry.second.end <= Time::time; });
  const Voice voice = NextVoice();
  const double end = loop ? std::numeric_limits<double>::infinity() : Time::time + clip.length();
  // A 0.5 s clip started at 10 plays for times from 10 up to, but not including, 10.5.
  voices_[voice] = {Time::time, end};
  return voice;
}

void SilentAudioDevice::Stop(Voice voice) {
  voices_.erase(voice);
  streams_.erase(voice);
}

bool SilentAudioDevice::IsPlaying(Voice voice) const {
  if (streams_.count(voice) != 0) return true;
  const auto it = voices_.find(voice);
  // A clock that went back (a test resetting Time) ends the voice rather than stretching it.
  return it != voices_.end() && Time::time >= it->second.start && Time::time < it->second.end;
}

int SilentAudioDevice::playingCount() const {
  int count = 0;
  for (const auto& [voice, playback] : voices_) count += IsPlaying(voice) ? 1 : 0;
  // Open streams count even when paused or empty.
  return count + static_cast<int>(streams_.size());
}

AudioDevice::Voice SilentAudioDevice::OpenStream() {
  const Voice voice = NextVoice();
  streams_[voice].lastTime = Time::unscaledTime;
  return voice;
}

// Uses up the frames due since the last call, at most what is queued. With 4410 queued at 44100
// per second, 0.05 s uses 2205 and 0.2 s uses all 4410. Counts are doubles so that fractions of a
// frame carry over between calls.
SilentAudioDevice::Stream* SilentAudioDevice::Advance(Voice stream) const {
  const auto it = streams_.find(stream);
  if (it == streams_.end()) return nullptr;
  Stream& s = it->second;
  const double elapsed = std::max(0.0, Time::unscaledTime - s.lastTime);
  // Moves on even while paused or dry, so that time is not charged to the queue later.
  s.lastTime = Time::unscaledTime;
  if (!s.paused) {
    const double used = std::min(s.queued, elapsed * streamFormat().frequency);
    s.queued -= used;
    s.played += used;
  }
  return &s;
}

void SilentAudioDevice::QueueSamples(Voice stream, const std::int16_t*, std::size_t frames) {
  // Settling first keeps the new frames from being used up by time that passed before they
  // arrived.
  if (Stream* s = Advance(stream)) s->queued += static_cast<double>(frames);
}

std::size_t SilentAudioDevice::QueuedFrames(Voice stream) const {
  const Stream* s = Advance(stream);
  return s != nullptr ? static_cast<std::size_t>(s->queued) : 0;
}

void SilentAudioDevice::ClearQueue(Voice stream) {
  if (Stream* s = Advance(stream)) s->queued = 0.0;
}

void SilentAudioDevice::SetPaused(Voice stream, bool paused) {
  // The time so far is settled under the old pause state before the new one applies.
  if (Stream* s = Advance(stream)) s->paused = paused;
}

double SilentAudioDevice::PlayedFrames(Voice stream) const {
  const Stream* s = Advance(stream);
  return s != nullptr ? s->played : 0.0;
}

}  // namespace tumble
