#include "platform/audio/SilentAudioDevice.h"

#include <limits>

#include "platform/audio/AudioClip.h"
#include "platform/core/Time.h"

namespace tumble {

AudioDevice::Voice SilentAudioDevice::Play(const AudioClip& clip, float, bool loop) {
  std::erase_if(voices_, [](const auto& entry) { return entry.second.end <= Time::time; });
  const Voice voice = NextVoice();
  const double end = loop ? std::numeric_limits<double>::infinity() : Time::time + clip.length();
  voices_[voice] = {Time::time, end};
  return voice;
}

void SilentAudioDevice::Stop(Voice voice) { voices_.erase(voice); }

bool SilentAudioDevice::IsPlaying(Voice voice) const {
  const auto it = voices_.find(voice);
  // A clock that went back (a test resetting Time) ends the voice rather than stretching it.
  return it != voices_.end() && Time::time >= it->second.start && Time::time < it->second.end;
}

int SilentAudioDevice::playingCount() const {
  int count = 0;
  for (const auto& [voice, playback] : voices_) count += IsPlaying(voice) ? 1 : 0;
  return count;
}

}  // namespace tumble
