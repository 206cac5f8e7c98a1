#pragma once

#include <atomic>
#include <deque>
#include <string>

#include "platform/media/AudioTrack.h"
#include "platform/render/RgbaImage.h"

// Kept opaque so FFmpeg's headers stay out of everything that includes this one.
struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace tumble {

// Decodes the video stream of a file or an http/https address into RGBA frames, and its
// sound, when asked for, into chunks for the audio device.
//   VideoDecoder d; if (!d.Open(path)) Debug::LogError(d.error());
//   while (d.NextFrame()) Use(d.image(), d.frame());
// Frames are numbered from 0 by their presentation time, so a seek lands on the same
// number that playing from the start reaches. Not thread-safe: one thread uses it, and
// another may only raise the interrupt flag it was given.
class VideoDecoder {
 public:
  // Network reads that get no answer for this long fail.
  static constexpr long long kNetworkTimeoutMicroseconds = 10'000'000;

  // While *interrupt is true, opening and reading give up at the next chance, so a
  // slow address can be abandoned from another thread.
  explicit VideoDecoder(const std::atomic<bool>* interrupt = nullptr);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Closes any open video first. False (and error() says why) when the address is refused,
  // does not open, or holds no decodable video stream. With a sound frequency above 0 the
  // first sound stream is decoded too, resampled to that frequency and channel count; a
  // video without sound, or with sound that cannot be decoded, plays silent.
  bool Open(const std::string& address, int soundFrequency = 0, int soundChannels = 0);
  void Close();
  bool isOpen() const { return codec_ != nullptr; }
  const std::string& error() const { return error_; }

  long frameCount() const { return frameCount_; }
  double frameRate() const { return frameRate_; }
  int width() const;
  int height() const;

  // Decodes the frame after the current one into image(); false at the end or on failure.
  bool NextFrame();
  // Makes image() show exactly this frame (clamped to the video); false if it cannot.
  bool Seek(long frame);
  // The number of the frame in image(); -1 before the first decode.
  long frame() const { return frame_; }
  const RgbaImage& image() const { return image_; }

  bool hasSound() const { return sound_.isOpen(); }
  // The sound decoded since the last call, in order.
  std::deque<AudioChunk> TakeSound() { return sound_.TakeChunks(); }

 private:
  static int Interrupted(void* self);
  bool Fail(const std::string& why);
  bool DecodeOne();
  long FrameIndexOf(long long timestamp) const;
  long long TimestampOf(long frame) const;

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* decoded_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int streamIndex_ = -1;
  int soundIndex_ = -1;
  AudioTrack sound_;
  const std::atomic<bool>* interrupt_ = nullptr;
  bool draining_ = false;
  long frameCount_ = 0;
  double frameRate_ = 0.0;
  long frame_ = -1;
  std::string address_;
  std::string error_;
  RgbaImage image_;
};

}  // namespace tumble
