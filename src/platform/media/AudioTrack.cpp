/*
 * Turns the packets of one sound stream into timed chunks of 16-bit samples. The codec unpacks a
 * packet into frames, Convert resamples each frame and queues it with its start in seconds, and
 * TakeChunks empties that queue. Decode and Flush do nothing until Open has succeeded, and a
 * failed Open leaves the track closed with error() set.
 */
#include "platform/media/AudioTrack.h"

#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace tumble {

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

AudioTrack::~AudioTrack() { Close(); }

// FFmpeg's free calls accept null and null the pointer they are given, so this also cleans up a
// half-built track and may run twice. error_ is left alone.
void AudioTrack::Close() {
  swr_free(&resampler_);
  av_frame_free(&decoded_);
  avcodec_free_context(&codec_);
  chunks_.clear();
  nextStart_ = 0.0;
}

bool AudioTrack::Open(const AVStream& stream, int frequency, int channels, double origin) {
  Close();
  error_.clear();
  const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
  if (decoder == nullptr) {
    error_ = "no decoder for its sound";
    return false;
  }
  codec_ = avcodec_alloc_context3(decoder);
  decoded_ = av_frame_alloc();
  if (codec_ == nullptr || decoded_ == nullptr) {
    Close();
    error_ = "out of memory";
    return false;
  }
  int r = avcodec_parameters_to_context(codec_, stream.codecpar);
  if (r >= 0) r = avcodec_open2(codec_, decoder, nullptr);
  if (r < 0) {
    Close();
    error_ = "its sound cannot be decoded (" + AvError(r) + ")";
    return false;
  }
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, channels);
  // Some containers give only a channel count; resampling needs to know which is which.
  if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    const int count = codec_->ch_layout.nb_channels;
    av_channel_layout_uninit(&codec_->ch_layout);
    av_channel_layout_default(&codec_->ch_layout, count);
  }
  r = swr_alloc_set_opts2(&resampler_, &outLayout, AV_SAMPLE_FMT_S16, frequency, &codec_->ch_layout, codec_->sample_fmt,
                          codec_->sample_rate, 0, nullptr);
  if (r >= 0) r = swr_init(resampler_);
  av_channel_layout_uninit(&outLayout);
  if (r < 0) {
    Close();
    error_ = "its sound cannot be converted (" + AvError(r) + ")";
    return false;
  }
  timeBase_ = av_q2d(stream.time_base);
  origin_ = origin;
  frequency_ = frequency;
  channels_ = channels;
  return true;
}

void AudioTrack::Decode(const AVPacket& packet) {
  if (!isOpen() || avcodec_send_packet(codec_, &packet) < 0) return;
  // One packet can yield several frames or none yet, so the codec is emptied before the next
  // packet goes in.
  while (avcodec_receive_frame(codec_, decoded_) == 0) {
    Convert();
    av_frame_unref(decoded_);
  }
}

void AudioTrack::Convert() {
  const long long ts = decoded_->best_effort_timestamp;
  // Ticks become seconds of video time: tick 72000 at a time base of 1/48000 is 1.5 s, and an
  // origin of 0.5 s makes it 1.0. Without a timestamp the frame follows straight on from the
  // previous chunk.
  const double start = ts == AV_NOPTS_VALUE ? nextStart_ : static_cast<double>(ts) * timeBase_ - origin_;
  // An upper bound per channel that counts what the resampler still holds; the buffer is cut to
  // the real number after the conversion.
  const int capacity = swr_get_out_samples(resampler_, decoded_->nb_samples);
  if (capacity <= 0) return;
  AudioChunk chunk;
  chunk.start = start;
  chunk.samples.resize(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(channels_));
  auto* out = reinterpret_cast<std::uint8_t*>(chunk.samples.data());
  const int made = swr_convert(resampler_, &out, capacity, const_cast<const std::uint8_t**>(decoded_->extended_data),
                               decoded_->nb_samples);
  if (made <= 0) return;
  chunk.samples.resize(static_cast<std::size_t>(made) * static_cast<std::size_t>(channels_));
  nextStart_ = start + static_cast<double>(made) / frequency_;
  chunks_.push_back(std::move(chunk));
}

void AudioTrack::Flush() {
  if (!isOpen()) return;
  avcodec_flush_buffers(codec_);
  // Drop what the resampler buffered from before the seek.
  swr_init(resampler_);
  chunks_.clear();
}

// The exchange leaves an empty queue behind, so no chunk is handed out twice.
std::deque<AudioChunk> AudioTrack::TakeChunks() { return std::exchange(chunks_, {}); }

}  // namespace tumble
