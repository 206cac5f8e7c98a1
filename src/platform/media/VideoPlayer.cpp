/*
 * Keeps a playback position in frames and makes picture and sound follow it. Update takes up a
 * changed url, collects the result of an opening under way, moves the position on, then lets
 * Present fetch the matching picture and FeedSound top up the audio queue. Opening can last
 * several updates, so a Play or SetFrame made meanwhile is remembered and takes effect once the
 * video is open. position_ is the clock for both: after a jump, Present and FeedSound see how far
 * off they are and catch up.
 */
#include "platform/media/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/media/VideoAddress.h"

namespace tumble {

VideoPlayer::~VideoPlayer() { CloseSound(); }

// position_ has a fraction, so 41.9 is still frame 41. When the count is unknown (0) there is no
// upper clamp.
std::int64_t VideoPlayer::frame() const {
  if (!isPrepared()) return -1;
  const auto at = static_cast<std::int64_t>(std::floor(position_));
  const auto last = static_cast<std::int64_t>(opened_.frameCount) - 1;
  return opened_.frameCount > 0 ? std::clamp<std::int64_t>(at, 0, last) : std::max<std::int64_t>(at, 0);
}

const RgbaImage* VideoPlayer::texture() const {
  if (!isPrepared() || shown_.number < 0 || shown_.image.pixels.empty()) return nullptr;
  return &shown_.image;
}

// The end of the queued sound less what still waits to be played: an end at 5.0 s with 12000
// frames queued at 48000 Hz means 4.75 s is being heard.
double VideoPlayer::soundPosition() const {
  if (!hasSound() || soundEnd_ < 0.0) return -1.0;
  const double queued = static_cast<double>(AudioDevice::Current().QueuedFrames(voice_));
  return soundEnd_ - queued / soundFormat_.frequency;
}

// Drops everything that belongs to the old video before the new address is looked at, so a refused
// or empty url does not leave the old picture showing. The revision goes up because the picture
// has gone.
void VideoPlayer::TakeUpUrl() {
  takenUrl_ = url;
  CloseSound();
  opened_ = {};
  shown_ = {};
  ++revision_;
  position_ = 0.0;
  pendingFrame_ = -1;
  reachedEnd_ = false;
  playing_ = playOnUrlChange;
  error_.clear();
  if (url.empty()) {
    state_ = State::Closed;
    worker_.Close();
    return;
  }
  std::string why;
  const std::optional<std::string> address = VideoAddress::Resolve(url, scene().assetRoot(), &why);
  if (!address) {
    state_ = State::Failed;
    error_ = "Video '" + url + "': " + why;
    Debug::LogError("VideoPlayer on '" + gameObject().Path() + "': " + error_);
    worker_.Close();
    return;
  }
  state_ = State::Opening;
  // Remembered because the worker's sound arrives in this format; FeedSound compares it with the
  // device's if that is replaced later.
  soundFormat_ = AudioDevice::Current().streamFormat();
  worker_.Open(*address, soundFormat_.frequency, soundFormat_.channels);
}

void VideoPlayer::ReceiveOpened() {
  if (state_ != State::Opening) return;
  std::optional<VideoWorker::Opened> opened = worker_.TakeOpened();
  if (!opened) return;
  if (!opened->ok) {
    state_ = State::Failed;
    error_ = opened->error;
    Debug::LogError("VideoPlayer on '" + gameObject().Path() + "': " + error_);
    return;
  }
  state_ = State::Open;
  opened_ = *opened;
  if (opened_.hasSound) voice_ = AudioDevice::Current().OpenStream();
  soundEnd_ = -1.0;
  // state_ is already Open here, so the nested SetFrame and Prepare do not come back into this
  // step. The exchange clears the request before it is carried out.
  if (pendingFrame_ >= 0) SetFrame(std::exchange(pendingFrame_, -1));
}

bool VideoPlayer::Prepare() {
  if (!UrlTaken()) TakeUpUrl();
  ReceiveOpened();
  return isPrepared();
}

void VideoPlayer::Play() {
  // Has to come before playing_ is set, since taking up a new url overwrites playing_ with
  // playOnUrlChange.
  Prepare();
  if (state_ == State::Failed || state_ == State::Closed) return;
  // Playing again from the end starts over rather than stopping at once.
  if (isPrepared() && opened_.frameCount > 0 && frame() >= static_cast<std::int64_t>(opened_.frameCount) - 1) {
    SetFrame(0);
  }
  reachedEnd_ = false;
  playing_ = true;
}

void VideoPlayer::Pause() {
  playing_ = false;
  // FeedSound would pause the voice only at the next Update; this silences it at once.
  if (voice_ != AudioDevice::kNoVoice) AudioDevice::Current().SetPaused(voice_, true);
}

void VideoPlayer::Stop() {
  Pause();
  SetFrame(0);
}

void VideoPlayer::SetFrame(std::int64_t target) {
  if (!Prepare()) {
    // The last frame is not known yet, so only the lower bound is applied; ReceiveOpened calls
    // again with this target. A later request replaces an earlier one.
    if (state_ == State::Opening) pendingFrame_ = std::max<std::int64_t>(target, 0);
    return;
  }
  const auto last = static_cast<std::int64_t>(opened_.frameCount) - 1;
  target = std::max<std::int64_t>(target, 0);
  if (opened_.frameCount > 0) target = std::min(target, last);
  position_ = static_cast<double>(target);
  reachedEnd_ = false;
  Present();
}

void VideoPlayer::OnEnable() {
  if (playOnAwake) Play();
}

void VideoPlayer::OnDisable() { Pause(); }

void VideoPlayer::Update() {
  if (!UrlTaken()) TakeUpUrl();
  ReceiveOpened();
  if (!isPrepared()) return;
  if (playing_) Advance(Time::unscaledDeltaTime);
  Present();
  FeedSound();
}

// When looping, the overshoot is kept: position 101.5 of 100 frames becomes 1.5. Otherwise it
// stops on the last frame, 99, and FeedSound pauses the voice later in the same Update.
void VideoPlayer::Advance(float seconds) {
  position_ += static_cast<double>(seconds) * opened_.frameRate;
  const auto count = static_cast<double>(opened_.frameCount);
  if (opened_.frameCount == 0 || position_ < count) return;
  if (isLooping) {
    position_ = std::fmod(position_, count);
    return;
  }
  position_ = count - 1.0;
  playing_ = false;
  reachedEnd_ = true;
}

void VideoPlayer::Present() {
  const std::int64_t target = frame();
  if (worker_.TakeFrame(target, shown_)) ++revision_;
  if (shown_.number == target) return;
  const VideoWorker::Progress progress = worker_.progress();
  // Waits for the seek already asked for; otherwise each Update would start another one.
  if (progress.seeking) return;
  // Behind the picture (a loop, a seek back): only a seek gets there.
  if (shown_.number > target) {
    SeekWorker(target);
    return;
  }
  if (progress.ended) return;
  // Far ahead of what is decoded: a seek is quicker than decoding every frame on the way.
  const std::int64_t decoded = std::max(progress.newest, shown_.number);
  const std::int64_t catchUp = std::max<std::int64_t>(12, std::llround(opened_.frameRate));
  // At 30 frames per second with frame 50 decoded, a target of 80 is waited for and 81 causes a
  // seek.
  if (target - decoded > catchUp) SeekWorker(target);
}

// Sound already fetched or queued belongs to the old position and goes too. A soundEnd_ of -1
// makes FeedSound start afresh from the clock.
void VideoPlayer::SeekWorker(std::int64_t target) {
  worker_.Seek(target);
  sound_.clear();
  if (voice_ != AudioDevice::kNoVoice) AudioDevice::Current().ClearQueue(voice_);
  soundEnd_ = -1.0;
}

void VideoPlayer::FeedSound() {
  if (voice_ == AudioDevice::kNoVoice) return;
  AudioDevice& device = AudioDevice::Current();
  if (!device.IsPlaying(voice_)) {
    // The device was replaced (a window opened its mixer): carry on there if it takes the
    // samples as they are decoded, else go silent.
    const AudioDevice::StreamFormat format = device.streamFormat();
    if (format.frequency != soundFormat_.frequency || format.channels != soundFormat_.channels) {
      CloseSound();
      return;
    }
    voice_ = device.OpenStream();
    soundEnd_ = -1.0;
  }
  worker_.TakeSound(sound_);
  device.SetPaused(voice_, !playing_);
  if (!playing_) return;

  const double rate = soundFormat_.frequency;
  const auto channels = static_cast<std::size_t>(soundFormat_.channels);
  const double clock = position_ / opened_.frameRate;
  // The sound being heard now, against the picture's clock. If the queue runs dry while the
  // picture moves on, this falls behind and sets off the same restart as a jump does.
  const double heard = soundEnd_ - static_cast<double>(device.QueuedFrames(voice_)) / rate;
  if (soundEnd_ < 0.0 || std::abs(heard - clock) > kSoundDriftSeconds) {
    device.ClearQueue(voice_);
    soundEnd_ = clock;
  }
  const double queueUntil = clock + kSoundLeadSeconds;
  while (!sound_.empty() && soundEnd_ < queueUntil) {
    const AudioChunk& chunk = sound_.front();
    // Too early to queue; the chunk stays at the front for a later Update.
    if (chunk.start > queueUntil) break;
    const std::size_t frames = chunk.samples.size() / channels;
    const double end = chunk.start + static_cast<double>(frames) / rate;
    if (end > soundEnd_) {
      // Sound from before the queue's end is late and cut off; a gap before it stays silent.
      if (chunk.start > soundEnd_) {
        const std::vector<std::int16_t> silence(static_cast<std::size_t>((chunk.start - soundEnd_) * rate) * channels);
        device.QueueSamples(voice_, silence.data(), silence.size() / channels);
      }
      // With the queue ending at 3.0 s, a chunk of 24000 frames from 2.75 s at 48000 Hz loses its
      // first 12000 and the rest takes the end to 3.25 s. A chunk over before the queue's end is
      // dropped whole.
      const auto skip = static_cast<std::size_t>(std::max(0.0, (soundEnd_ - chunk.start) * rate));
      if (skip < frames) device.QueueSamples(voice_, chunk.samples.data() + skip * channels, frames - skip);
      soundEnd_ = end;
    }
    sound_.pop_front();
  }
}

void VideoPlayer::CloseSound() {
  if (voice_ != AudioDevice::kNoVoice) AudioDevice::Current().Stop(voice_);
  voice_ = AudioDevice::kNoVoice;
  sound_.clear();
  soundEnd_ = -1.0;
}

// url is bound as a plain member, so writing it through the registry runs no code; the next
// Update, Play or SetFrame takes it up.
void VideoPlayer::Reflect(TypeBuilder<VideoPlayer>& t) {
  t.Field("url", &VideoPlayer::url)
      .Field("playOnAwake", &VideoPlayer::playOnAwake)
      .Field("playOnUrlChange", &VideoPlayer::playOnUrlChange)
      .Field("isLooping", &VideoPlayer::isLooping);
  t.Property("frame", &VideoPlayer::FrameProperty)
      .Property("frameCount", &VideoPlayer::FrameCountProperty)
      .Property("isPlaying", &VideoPlayer::isPlaying)
      .Property("isPrepared", &VideoPlayer::isPrepared)
      .Property("reachedEnd", &VideoPlayer::reachedEnd)
      .Property("soundPosition", &VideoPlayer::SoundPositionProperty)
      .Property("error", &VideoPlayer::error);
  t.Operation("Play", &VideoPlayer::Play).Operation("Pause", &VideoPlayer::Pause).Operation("Stop", &VideoPlayer::Stop);
}

}  // namespace tumble
