#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/media/VideoDecoder.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RgbaImage.h"

namespace tumble {

// Plays the video at `url` (a file path or an http/https address) in game time.
//   player->url = "videos/intro.mp4"; player->Play();
//   image->Upload(*player->texture());  bar.value = player->frame() / float(player->frameCount());
// The video opens on the first Play, SetFrame or Prepare after `url` changes; an address
// that fails is not tried again until `url` changes, so a bad address logs one error.
// Opening is synchronous, so a slow http address holds up that frame.
class VideoPlayer : public Component {
 public:
  std::string url;
  bool playOnAwake = false;
  bool isLooping = false;

  // Opens `url` if it is not open yet; true when a video is ready to show.
  bool Prepare();
  void Play();
  void Pause();
  // Stops and goes back to the first frame.
  void Stop();
  void SetFrame(long frame);

  bool isPlaying() const { return playing_; }
  bool isPrepared() const { return decoder_.isOpen(); }
  long frameCount() const { return decoder_.frameCount(); }
  long frame() const { return isPrepared() ? decoder_.frame() : -1; }
  double frameRate() const { return decoder_.frameRate(); }
  // The current frame, or nullptr before the video is prepared.
  const RgbaImage* texture() const;
  const std::string& error() const { return error_; }

  void Awake() override;
  void OnDisable() override;
  void Update() override;

  static void Reflect(TypeBuilder<VideoPlayer>& t);

 private:
  // The reflection layer reads int, not long.
  int FrameProperty() const { return static_cast<int>(frame()); }
  int FrameCountProperty() const { return static_cast<int>(frameCount()); }
  // Shows `target`, wrapping or stopping at the end; `position_` carries the fraction.
  void ShowFrame(long target);

  VideoDecoder decoder_;
  std::string attemptedUrl_;
  bool attempted_ = false;
  std::string error_;
  bool playing_ = false;
  // Playback position in frames, fractional so slow frame steps still add up.
  double position_ = 0.0;
};

}  // namespace tumble
