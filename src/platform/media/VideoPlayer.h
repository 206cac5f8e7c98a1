#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/media/AudioTrack.h"
#include "platform/media/VideoWorker.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RgbaImage.h"
#include "platform/render/TextureSource.h"

namespace tumble {

// Plays the video at `url` on the unscaled clock (a slowed or paused game leaves it at its
// own pace, as the sound card keeps to its own), its picture for a RawImage to draw and
// its sound on the audio device. Usable from code as from scene data:
//   auto* player = object.AddComponent<VideoPlayer>();
//   player->url = "videos/clip.mp4";  player->Play();
//   rawImage->texture = player;  ...  if (player->reachedEnd()) ...
// `url` is a file path (a relative one inside the scene's assets folder), a file:// or an
// http/https address. Opening and decoding run on a worker thread, never on the frame: a
// new `url` is taken up at the next Update (or Play, SetFrame, Prepare), and from the moment
// it changes until the new video's frames are known frameCount() reads 0 and frame() -1.
// An address that does not open logs one error naming it and why, and is not tried again
// until `url` changes.
//
// The player's own clock leads: frame() is where it stands, the picture is
// the newest decoded frame at or before it (frames the decoder could not deliver in time
// are skipped, so headless runs stay reproducible), and the sound is queued against it and
// put back in step whenever what the device plays drifts from it.
class VideoPlayer : public TextureSource {
 public:
  std::string url;
  // Starts playing each time the player becomes active.
  bool playOnAwake = false;
  // Starts playing when a new address is taken up.
  bool playOnUrlChange = false;
  bool isLooping = false;

  // Sound ahead of the clock kept queued on the device, and the drift that re-aligns it.
  static constexpr double kSoundLeadSeconds = 0.2;
  static constexpr double kSoundDriftSeconds = 0.08;

  // Takes up `url` if it changed; true once its video's frames are known.
  bool Prepare();
  // Plays from the current frame, or from the start when at the end; a video still
  // opening starts once it is open.
  void Play();
  void Pause();
  // Stops and goes back to the first frame.
  void Stop();
  // Seeks; past the end lands on the last frame, before the start on the first. Before the
  // frames are known the seek waits for them.
  void SetFrame(std::int64_t frame);

  bool isPlaying() const { return playing_ && isPrepared(); }
  bool isPrepared() const { return state_ == State::Open && url == takenUrl_; }
  // A playback that is not looping ran to the last frame and stopped there.
  bool reachedEnd() const { return reachedEnd_ && isPrepared(); }
  // 0 until the video's frames are known.
  std::uint64_t frameCount() const { return isPrepared() ? opened_.frameCount : 0; }
  // -1 until the video's frames are known.
  std::int64_t frame() const;
  double frameRate() const { return isPrepared() ? opened_.frameRate : 0.0; }
  bool hasSound() const { return isPrepared() && voice_ != AudioDevice::kNoVoice; }
  // Seconds of video time of the sound the device plays now; -1 without sound.
  double soundPosition() const;
  const std::string& error() const { return error_; }

  const RgbaImage* texture() const override;
  long textureRevision() const override { return revision_; }

  // For tests and tools: waits until the worker has done all it can for now; false when
  // maxSeconds pass first. The results reach the player at its next Update.
  bool WaitForWorker(double maxSeconds) const { return worker_.WaitUntilIdle(maxSeconds); }

  ~VideoPlayer() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Reflect(TypeBuilder<VideoPlayer>& t);

 private:
  enum class State { Closed, Opening, Open, Failed };

  // The reflection layer reads int, not 64-bit counts.
  int FrameProperty() const { return static_cast<int>(frame()); }
  int FrameCountProperty() const { return static_cast<int>(frameCount()); }
  float SoundPositionProperty() const { return static_cast<float>(soundPosition()); }
  bool UrlTaken() const { return url == takenUrl_; }
  void TakeUpUrl();
  void ReceiveOpened();
  void Advance(float seconds);
  // Brings the picture to the clock's frame, asking the worker to seek when it is far off.
  void Present();
  void SeekWorker(std::int64_t frame);
  void FeedSound();
  void CloseSound();

  State state_ = State::Closed;
  std::string takenUrl_;
  std::string error_;
  VideoWorker::Opened opened_;
  bool playing_ = false;
  bool reachedEnd_ = false;
  // The clock, in frames; fractional so that short frames add up.
  double position_ = 0.0;
  // A seek asked for before the frames were known.
  std::int64_t pendingFrame_ = -1;
  VideoWorker::Frame shown_;
  long revision_ = 0;
  AudioDevice::Voice voice_ = AudioDevice::kNoVoice;
  AudioDevice::StreamFormat soundFormat_;
  // Video time at the end of the sound queued on the device; below 0 it must be re-aligned.
  double soundEnd_ = -1.0;
  std::deque<AudioChunk> sound_;
  // Last: its thread stops before anything it could touch goes.
  VideoWorker worker_;
};

}  // namespace tumble
