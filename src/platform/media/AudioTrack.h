#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

namespace tumble {

// A run of decoded sound: 16-bit interleaved samples from `start` seconds of video time on.
struct AudioChunk {
  double start = 0.0;
  std::vector<std::int16_t> samples;
};

// Decodes the sound stream of an open video into chunks at the rate and channel count
// the audio device plays. VideoDecoder feeds it the stream's packets as it reads them.
class AudioTrack {
 public:
  AudioTrack() = default;
  ~AudioTrack();
  AudioTrack(const AudioTrack&) = delete;
  AudioTrack& operator=(const AudioTrack&) = delete;

  // `origin` is the video's first frame in seconds of stream time, so chunk starts line
  // up with frame numbers. False (and error() says why) when the sound cannot be decoded.
  bool Open(const AVStream& stream, int frequency, int channels, double origin);
  void Close();
  bool isOpen() const { return codec_ != nullptr; }
  const std::string& error() const { return error_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

  // Decodes one packet of this stream; damaged packets are skipped.
  void Decode(const AVPacket& packet);
  // After a seek: forgets what the codec and resampler still held.
  void Flush();
  // Hands over every chunk decoded since the last call.
  std::deque<AudioChunk> TakeChunks();

 private:
  void Convert();

  AVCodecContext* codec_ = nullptr;
  AVFrame* decoded_ = nullptr;
  SwrContext* resampler_ = nullptr;
  double timeBase_ = 0.0;
  double origin_ = 0.0;
  int frequency_ = 0;
  int channels_ = 0;
  // Where the next chunk starts when a frame carries no timestamp.
  double nextStart_ = 0.0;
  std::deque<AudioChunk> chunks_;
  std::string error_;
};

}  // namespace tumble
