#include "platform/media/VideoPlayer.h"

#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/Time.h"

namespace tumble {

bool VideoPlayer::Prepare() {
  if (attempted_ && attemptedUrl_ == url) return isPrepared();
  attempted_ = true;
  attemptedUrl_ = url;
  playing_ = false;
  position_ = 0.0;
  error_.clear();
  if (!decoder_.Open(url)) {
    error_ = decoder_.error();
    Debug::LogError("VideoPlayer on '" + gameObject().Path() + "': " + error_);
    return false;
  }
  return true;
}

void VideoPlayer::Play() {
  if (!Prepare()) return;
  // Playing again from the end starts over rather than stopping at once.
  if (frameCount() > 0 && frame() >= frameCount() - 1) {
    decoder_.Seek(0);
    position_ = 0.0;
  }
  playing_ = true;
}

void VideoPlayer::Pause() { playing_ = false; }

void VideoPlayer::Stop() {
  playing_ = false;
  position_ = 0.0;
  if (isPrepared()) decoder_.Seek(0);
}

void VideoPlayer::SetFrame(long target) {
  if (!Prepare()) return;
  if (target < 0) target = 0;
  if (frameCount() > 0 && target >= frameCount()) target = frameCount() - 1;
  position_ = static_cast<double>(target);
  if (!decoder_.Seek(target)) Debug::LogWarning("VideoPlayer on '" + gameObject().Path() + "': " + decoder_.error());
}

const RgbaImage* VideoPlayer::texture() const {
  if (!isPrepared() || decoder_.image().pixels.empty()) return nullptr;
  return &decoder_.image();
}

void VideoPlayer::Awake() {
  if (playOnAwake) Play();
}

void VideoPlayer::OnDisable() { playing_ = false; }

void VideoPlayer::Update() {
  if (!playing_ || !isPrepared()) return;
  position_ += static_cast<double>(Time::deltaTime) * frameRate();
  ShowFrame(static_cast<long>(std::floor(position_)));
}

void VideoPlayer::ShowFrame(long target) {
  const long count = frameCount();
  if (count > 0 && target >= count) {
    if (isLooping) {
      position_ = std::fmod(position_, static_cast<double>(count));
      target = static_cast<long>(std::floor(position_));
    } else {
      decoder_.Seek(count - 1);
      position_ = static_cast<double>(count - 1);
      playing_ = false;
      return;
    }
  }
  if (decoder_.Seek(target)) return;
  // The stream ended before its stated length: that is the end of the video.
  if (isLooping) {
    position_ = 0.0;
    decoder_.Seek(0);
  } else {
    playing_ = false;
  }
}

void VideoPlayer::Reflect(TypeBuilder<VideoPlayer>& t) {
  t.Field("url", &VideoPlayer::url).Field("playOnAwake", &VideoPlayer::playOnAwake).Field("isLooping", &VideoPlayer::isLooping);
  t.Property("frame", &VideoPlayer::FrameProperty)
      .Property("frameCount", &VideoPlayer::FrameCountProperty)
      .Property("isPlaying", &VideoPlayer::isPlaying);
  t.Operation("Play", &VideoPlayer::Play).Operation("Pause", &VideoPlayer::Pause).Operation("Stop", &VideoPlayer::Stop);
}

}  // namespace tumble
