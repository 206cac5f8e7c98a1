/*
 * Reads a container packet by packet and turns its video stream into numbered RGBA pictures,
 * handing sound packets to an AudioTrack on the way. Open sets up the demuxer, the codec and the
 * optional sound in that order and ends by decoding one picture, so image() is filled before the
 * first NextFrame. NextFrame and Seek both go through DecodeOne, the one place that reads packets
 * and fills image_. Close undoes all of this; it runs at the start of Open and on each failure
 * inside it.
 */
#include "platform/media/VideoDecoder.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/media/VideoAddress.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace tumble {

namespace {

// Nested protocols (concat:, subfile:, pipe:, data:) could read arbitrary local data or
// stdin from an address a scene file supplies, so only these are ever let through.
constexpr const char* kProtocolWhitelist = "file,http,https,tcp,tls,crypto";

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Looks at the outermost prefix only. The whitelist Open hands to FFmpeg limits what gets opened
// underneath, which is why it also names the tcp and tls layers that http and https run on.
bool AddressAllowed(const std::string& address, std::string& why) {
  if (address.empty()) {
    why = "no address given";
    return false;
  }
  const std::string scheme = VideoAddress::SchemeOf(address);
  if (scheme.empty() || scheme == "file" || scheme == "http" || scheme == "https") return true;
  why = "the '" + scheme + ":' protocol is refused; only file paths and http/https addresses are opened";
  return false;
}

}  // namespace

VideoDecoder::VideoDecoder(const std::atomic<bool>* interrupt) : interrupt_(interrupt) {
  // FFmpeg's own messages on stderr would only repeat what error() reports, and damaged
  // packets are skipped on purpose.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}
VideoDecoder::~VideoDecoder() { Close(); }

int VideoDecoder::width() const { return codec_ ? codec_->width : 0; }
int VideoDecoder::height() const { return codec_ ? codec_->height : 0; }

// Close leaves address_ and error_ alone, so the message can still name the address. This gives
// the video up for good; DecodeOne and Seek set error_ themselves instead and leave the video
// open.
bool VideoDecoder::Fail(const std::string& why) {
  Close();
  error_ = "Video '" + address_ + "': " + why;
  return false;
}

// The calls accept null, so an Open that stopped halfway is cleaned up the same way.
// sws_freeContext gets the pointer by value, unlike the others, so scaler_ has to be nulled by
// hand.
void VideoDecoder::Close() {
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  av_frame_free(&decoded_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  sound_.Close();
  streamIndex_ = -1;
  soundIndex_ = -1;
  draining_ = false;
  frameCount_ = 0;
  frameRate_ = 0.0;
  frame_ = -1;
  image_ = RgbaImage();
}

// FFmpeg polls this while it blocks, and a result of 1 makes the blocked call give up with an
// error. Without a flag nothing is ever interrupted.
int VideoDecoder::Interrupted(void* self) {
  const std::atomic<bool>* flag = static_cast<VideoDecoder*>(self)->interrupt_;
  return flag != nullptr && flag->load() ? 1 : 0;
}

bool VideoDecoder::Open(const std::string& address, int soundFrequency, int soundChannels) {
  Close();
  error_.clear();
  address_ = address;
  std::string why;
  if (!AddressAllowed(address, why)) return Fail(why);

  format_ = avformat_alloc_context();
  if (format_ == nullptr) return Fail("out of memory");
  // Has to be in place before avformat_open_input, which may already block on the network; that is
  // why the context is allocated by hand.
  format_->interrupt_callback = {&VideoDecoder::Interrupted, this};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", kProtocolWhitelist, 0);
  av_dict_set_int(&options, "rw_timeout", kNetworkTimeoutMicroseconds, 0);
  // On failure avformat_open_input frees the context and clears the pointer.
  int r = avformat_open_input(&format_, address.c_str(), nullptr, &options);
  // FFmpeg leaves the options it did not use in the dictionary, and the caller has to free them
  // whether or not the open worked.
  av_dict_free(&options);
  if (r < 0) return Fail("does not open (" + AvError(r) + ")");
  r = avformat_find_stream_info(format_, nullptr);
  if (r < 0) return Fail("cannot be read as a video (" + AvError(r) + ")");

  const AVCodec* decoder = nullptr;
  streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (streamIndex_ < 0 || decoder == nullptr) return Fail("has no video stream");
  AVStream* stream = format_->streams[streamIndex_];
  // Cover art in an audio file shows up as a one-picture video stream.
  if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return Fail("has no video stream");

  codec_ = avcodec_alloc_context3(decoder);
  if (codec_ == nullptr) return Fail("out of memory");
  r = avcodec_parameters_to_context(codec_, stream->codecpar);
  if (r >= 0) r = avcodec_open2(codec_, decoder, nullptr);
  if (r < 0) return Fail("its video cannot be decoded (" + AvError(r) + ")");
  if (codec_->width <= 0 || codec_->height <= 0) return Fail("its video has no picture size");

  const AVRational rate = av_guess_frame_rate(format_, stream, nullptr);
  if (rate.num <= 0 || rate.den <= 0) return Fail("its video has no frame rate");
  frameRate_ = av_q2d(rate);
  // The count comes from the best source there is: the container's own number, else the stream's
  // duration, else the file's. A file duration of 4,000,000 (in units of 1/AV_TIME_BASE s) at 30
  // frames per second gives 120. If none is known it stays 0, which Seek takes as "no upper
  // limit".
  if (stream->nb_frames > 0) {
    frameCount_ = static_cast<long>(stream->nb_frames);
  } else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    frameCount_ = std::lround(static_cast<double>(stream->duration) * av_q2d(stream->time_base) * frameRate_);
  } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
    frameCount_ = std::lround(static_cast<double>(format_->duration) / AV_TIME_BASE * frameRate_);
  }

  if (soundFrequency > 0 && soundChannels > 0) {
    // Prefers sound that belongs with the chosen video stream. A negative result means there is
    // none, and it matches no packet's stream index.
    soundIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, streamIndex_, nullptr, 0);
    const long long start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const double origin = static_cast<double>(start) * av_q2d(stream->time_base);
    if (soundIndex_ >= 0 && !sound_.Open(*format_->streams[soundIndex_], soundFrequency, soundChannels, origin)) soundIndex_ = -1;
  }

  decoded_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (decoded_ == nullptr || packet_ == nullptr) return Fail("out of memory");
  // A file whose header parses but whose pictures do not is caught here, not mid-game.
  if (!DecodeOne()) return Fail(error_.empty() ? "has no decodable frames" : error_);
  return true;
}

// Counts frames from the stream's start time: with a time base of 1/15360, a start of 0 and 30
// frames per second, timestamp 5120 is a third of a second in and so frame 10. Rounding absorbs
// timestamps that fall slightly off the frame grid.
long VideoDecoder::FrameIndexOf(long long timestamp) const {
  const AVStream* stream = format_->streams[streamIndex_];
  const long long start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  return std::lround(static_cast<double>(timestamp - start) * av_q2d(stream->time_base) * frameRate_);
}

// The inverse of FrameIndexOf: frame 10 at 30 frames per second and a time base of 1/15360 gives
// 5120 ticks after the start.
long long VideoDecoder::TimestampOf(long frame) const {
  const AVStream* stream = format_->streams[streamIndex_];
  const long long start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  return start + std::llround(static_cast<double>(frame) / frameRate_ / av_q2d(stream->time_base));
}

// Asks the codec for a picture first and reads another packet only when it wants more input, so
// pictures it already holds come out before the file is read further. Returns true with frame_ and
// image_ set; false without a new error_ means the end was reached.
bool VideoDecoder::DecodeOne() {
  for (;;) {
    int r = avcodec_receive_frame(codec_, decoded_);
    if (r == 0) {
      const long long ts = decoded_->best_effort_timestamp;
      frame_ = ts == AV_NOPTS_VALUE ? frame_ + 1 : FrameIndexOf(ts);
      const int w = decoded_->width;
      const int h = decoded_->height;
      // Keeps the same scaler for as long as size and pixel format stay the same, and makes a new
      // one if they change mid-stream.
      scaler_ = sws_getCachedContext(scaler_, w, h, static_cast<AVPixelFormat>(decoded_->format), w, h,
                                     AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (scaler_ == nullptr) {
        av_frame_unref(decoded_);
        error_ = "its pixel format cannot be converted";
        return false;
      }
      if (image_.width != w || image_.height != h) image_ = RgbaImage(w, h);
      std::uint8_t* target[4] = {image_.pixels.data(), nullptr, nullptr, nullptr};
      // Four bytes per RGBA pixel with no padding between rows: a picture 640 wide has a stride of
      // 2560.
      int targetStride[4] = {w * 4, 0, 0, 0};
      sws_scale(scaler_, decoded_->data, decoded_->linesize, 0, h, target, targetStride);
      av_frame_unref(decoded_);
      return true;
    }
    if (r == AVERROR_EOF || draining_) return false;
    if (r != AVERROR(EAGAIN)) {
      error_ = "decoding failed (" + AvError(r) + ")";
      return false;
    }
    r = av_read_frame(format_, packet_);
    // When no more packets come, a null packet tells the codec to give out the pictures it held
    // back for reordering. draining_ then ends the loop once those are used up.
    if (r < 0) {
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    // A damaged packet is skipped: the decoder picks up again at the next key frame.
    if (packet_->stream_index == streamIndex_) {
      avcodec_send_packet(codec_, packet_);
    } else if (packet_->stream_index == soundIndex_) {
      sound_.Decode(*packet_);
    }
    av_packet_unref(packet_);
  }
}

bool VideoDecoder::NextFrame() { return isOpen() && DecodeOne(); }

bool VideoDecoder::Seek(long frame) {
  if (!isOpen()) return false;
  if (frame < 0) frame = 0;
  // With 100 frames, a request for frame 250 becomes frame 99.
  if (frameCount_ > 0 && frame >= frameCount_) frame = frameCount_ - 1;
  if (frame == frame_) return true;
  // Decoding a short way on is cheaper than going back to a key frame.
  const long forwardLimit = std::max(12L, std::lround(frameRate_));
  // At 30 frames per second the limit is 30: from frame 100, a seek to 130 just decodes on, while
  // 131 or 99 jumps. At 10 frames per second the minimum of 12 applies.
  if (frame < frame_ || frame > frame_ + forwardLimit) {
    const int r = av_seek_frame(format_, streamIndex_, TimestampOf(frame), AVSEEK_FLAG_BACKWARD);
    if (r < 0) {
      error_ = "Video '" + address_ + "': seeking failed (" + AvError(r) + ")";
      return false;
    }
    // Pictures and sound still buffered belong to the old position and would otherwise come out
    // first. Clearing draining_ lets packets be read again after the end was reached, and a frame_
    // of -1 makes the loop below decode at least once.
    avcodec_flush_buffers(codec_);
    sound_.Flush();
    draining_ = false;
    frame_ = -1;
  }
  // A backward seek lands on a key frame at or before the target, and the pictures from there on
  // depend on each other, so each one is decoded until the number is reached.
  while (frame_ < frame) {
    if (!DecodeOne()) return false;
  }
  return true;
}

}  // namespace tumble
