/*
 * Encodes a generated video, with optional sound, through FFmpeg, and recognises a frame again by
 * its flat colour. Write chooses the container from the path, opens the encoders, adds the streams
 * and writes the header. It then alternates between encoding a picture and the sound that goes
 * with it, with Drain passing finished packets to the file. At the end both encoders are flushed
 * before the trailer is written. FrameColour is the link between writing and checking: FillFlat
 * paints with it and FrameShown searches for it.
 */
#include "support/TestVideoWriter.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace tumble {

// Frame 0 is (16, 230, 40) and frame 29 is (219, 27, 200). The values fit a byte up to frame 32;
// at frame 33 green would be -1 and wrap to 255.
std::array<std::uint8_t, 3> TestVideoWriter::FrameColour(int frame) {
  // Neighbouring frames differ in every channel, so an off-by-one frame cannot pass.
  return {static_cast<std::uint8_t>(16 + frame * 7), static_cast<std::uint8_t>(230 - frame * 7),
          static_cast<std::uint8_t>(frame % 2 == 0 ? 40 : 200)};
}

// Picks the nearest colour by squared distance at the centre pixel. Candidates are frames 0 to 29,
// so the answer is meaningful for default-sized videos of up to 30 frames.
int TestVideoWriter::FrameShown(const RgbaImage& image) {
  if (image.width != kWidth || image.height != kHeight) return -1;
  const std::uint8_t* pixel = image.Pixel(kWidth / 2, kHeight / 2);
  int best = -1;
  int bestDistance = 12 * 12 * 3;  // the most lossy coding moves a flat colour by
  for (int frame = 0; frame < 30; ++frame) {
    const auto colour = FrameColour(frame);
    int distance = 0;
    for (int c = 0; c < 3; ++c) distance += (pixel[c] - colour[c]) * (pixel[c] - colour[c]);
    // Frames two apart share their blue value and differ by only 14*14 + 14*14 = 392, which is
    // under the limit of 432. The search therefore has to keep the nearest match and not stop at
    // the first one within the limit.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = frame;
    }
  }
  return best;
}

namespace {

constexpr int kSoundRate = 44100;

// FFmpeg reports errors as negative numbers; zero and positive results are successes.
void Check(int result, const char* what) {
  if (result < 0) throw std::runtime_error(std::string("test video: ") + what + " failed");
}

// Empties the encoder after each frame sent. The loop normally ends when the encoder wants more
// input or, after a flush, has nothing left.
void Drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
  while (avcodec_receive_packet(codec, packet) == 0) {
    // The muxer may have chosen another time base when the header was written. With a stream base
    // of 1/15360, for example, packet time 1 at 1/30 becomes 512.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // The call takes over the packet's data and leaves the packet blank, so one packet serves the
    // whole video.
    Check(av_interleaved_write_frame(format, packet), "writing a packet");
  }
}

void FillFlat(int frame, RgbaImage& picture) {
  const auto colour = TestVideoWriter::FrameColour(frame);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      std::uint8_t* p = picture.Pixel(x, y);
      p[0] = colour[0];
      p[1] = colour[1];
      p[2] = colour[2];
      p[3] = 255;
    }
  }
}

// Names are separated by spaces. One that is unknown or fails to open gives way to the next, and
// the caller frees the context returned.
AVCodecContext* OpenVideoEncoder(const TestVideoWriter::Options& o, const AVFormatContext* format) {
  std::istringstream names(o.videoEncoders);
  std::string name;
  while (names >> name) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (encoder == nullptr) continue;
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    codec->width = o.width;
    codec->height = o.height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, o.frameRate};
    codec->framerate = AVRational{o.frameRate, 1};
    // Without B-frames, packets leave the encoder in display order.
    codec->max_b_frames = 0;
    if (name == "mpeg4") {
      codec->gop_size = 10;
      // Fixes the quantiser at 2, a fine setting that keeps flat colours close to what FrameShown
      // expects.
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      codec->global_quality = FF_QP2LAMBDA * 2;
    } else {
      // One key frame a second keeps seeks short; a high constant quality keeps files small.
      codec->gop_size = o.frameRate;
      av_opt_set(codec->priv_data, "crf", "30", 0);
      av_opt_set(codec->priv_data, "preset", "slow", 0);
    }
    // Containers such as MP4 store the codec's setup data once in their header. The encoder has to
    // know this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec, encoder, nullptr) >= 0) return codec;
    avcodec_free_context(&codec);
  }
  throw std::runtime_error("test video: none of the encoders '" + o.videoEncoders + "' opens");
}

AVCodecContext* OpenSoundEncoder(const AVFormatContext* format) {
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (encoder == nullptr) throw std::runtime_error("test video: no AAC encoder");
  AVCodecContext* codec = avcodec_alloc_context3(encoder);
  // Planar float has one buffer per channel, which is why the sound loop in Write fills data[0]
  // and data[1] separately.
  codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  codec->sample_rate = kSoundRate;
  codec->bit_rate = 48000;
  codec->time_base = AVRational{1, kSoundRate};
  av_channel_layout_default(&codec->ch_layout, 2);
  if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(codec, encoder, nullptr), "opening the sound encoder");
  return codec;
}

}  // namespace

void TestVideoWriter::Write(const std::string& path, int frames) {
  Options options;
  options.frames = frames;
  Write(path, options);
}

void TestVideoWriter::Write(const std::string& path, const Options& o) {
  // The encoders' progress reports would drown the test output.
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* format = nullptr;
  Check(avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()), "choosing a container");
  // The container comes first, because its flags decide how the encoder is set up.
  AVCodecContext* codec = OpenVideoEncoder(o, format);
  AVStream* stream = avformat_new_stream(format, nullptr);
  Check(avcodec_parameters_from_context(stream->codecpar, codec), "copying parameters");
  stream->time_base = codec->time_base;
  stream->avg_frame_rate = codec->framerate;

  AVCodecContext* soundCodec = nullptr;
  AVStream* soundStream = nullptr;
  if (o.sound) {
    soundCodec = OpenSoundEncoder(format);
    soundStream = avformat_new_stream(format, nullptr);
    Check(avcodec_parameters_from_context(soundStream->codecpar, soundCodec), "copying sound parameters");
    soundStream->time_base = soundCodec->time_base;
  }

  // Every stream must have been added by now, since the header describes them all.
  Check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the file");
  AVDictionary* muxerOptions = nullptr;
  // Muxers that do not know this option leave it in the dictionary, which is freed either way.
  av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
  Check(avformat_write_header(format, &muxerOptions), "writing the header");
  av_dict_free(&muxerOptions);

  RgbaImage picture(o.width, o.height);
  AVFrame* yuv = av_frame_alloc();
  yuv->format = AV_PIX_FMT_YUV420P;
  yuv->width = o.width;
  yuv->height = o.height;
  Check(av_frame_get_buffer(yuv, 0), "allocating a frame");
  SwsContext* scaler = sws_getContext(o.width, o.height, AV_PIX_FMT_RGBA, o.width, o.height, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
  AVPacket* packet = av_packet_alloc();

  AVFrame* soundFrame = nullptr;
  long long soundWritten = 0;
  if (soundCodec != nullptr) {
    soundFrame = av_frame_alloc();
    soundFrame->format = soundCodec->sample_fmt;
    // The encoder sets its frame size when it is opened, so the sound buffer cannot be sized
    // earlier.
    soundFrame->nb_samples = soundCodec->frame_size;
    soundFrame->sample_rate = kSoundRate;
    Check(av_channel_layout_copy(&soundFrame->ch_layout, &soundCodec->ch_layout), "copying the channel layout");
    Check(av_frame_get_buffer(soundFrame, 0), "allocating a sound frame");
  }
  // Sound up to `seconds`, in whole encoder frames.
  const auto writeSoundUntil = [&](double seconds) {
    if (soundCodec == nullptr) return;
    // At 30 frames a second the first picture ends at sample 1470. With encoder frames of 1024
    // samples, two are written, reaching 2048. Sound thus runs ahead by less than one encoder
    // frame.
    while (static_cast<double>(soundWritten) / kSoundRate < seconds) {
      // The encoder may still hold the previous buffer, and this gives the frame its own copy if
      // so. The picture frame below needs the same.
      Check(av_frame_make_writable(soundFrame), "making a sound frame writable");
      for (int i = 0; i < soundFrame->nb_samples; ++i) {
        // Time comes from the sample's index, not from a running sum, so rounding errors do not
        // build up.
        const float v = std::clamp(o.sound(static_cast<double>(soundWritten + i) / kSoundRate), -1.0f, 1.0f);
        reinterpret_cast<float*>(soundFrame->data[0])[i] = v;
        reinterpret_cast<float*>(soundFrame->data[1])[i] = v;
      }
      soundFrame->pts = soundWritten;
      soundWritten += soundFrame->nb_samples;
      Check(avcodec_send_frame(soundCodec, soundFrame), "encoding sound");
      Drain(soundCodec, format, soundStream, packet);
    }
  };

  for (int i = 0; i < o.frames; ++i) {
    if (o.draw) {
      // The same picture is passed every time, so whatever draw leaves untouched carries over from
      // the frame before.
      o.draw(i, picture);
    } else {
      FillFlat(i, picture);
    }
    const std::uint8_t* source[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {o.width * 4, 0, 0, 0};
    Check(av_frame_make_writable(yuv), "making a frame writable");
    sws_scale(scaler, source, sourceStride, 0, o.height, yuv->data, yuv->linesize);
    // Time is counted in frames: at 30 a second, frame 15 is shown at 0.5 s.
    yuv->pts = i;
    Check(avcodec_send_frame(codec, yuv), "encoding a frame");
    Drain(codec, format, stream, packet);
    writeSoundUntil(static_cast<double>(i + 1) / o.frameRate);
  }
  // A null frame tells the encoder that input has ended, so it releases the packets it still
  // holds.
  Check(avcodec_send_frame(codec, nullptr), "flushing the encoder");
  Drain(codec, format, stream, packet);
  if (soundCodec != nullptr) {
    Check(avcodec_send_frame(soundCodec, nullptr), "flushing the sound encoder");
    Drain(soundCodec, format, soundStream, packet);
  }
  // Writing the trailer needs the file open, so it comes before avio_closep.
  Check(av_write_trailer(format), "writing the trailer");

  // The sound frame and sound encoder are null in a silent video, which these free functions
  // accept.
  av_frame_free(&soundFrame);
  av_packet_free(&packet);
  sws_freeContext(scaler);
  av_frame_free(&yuv);
  avcodec_free_context(&soundCodec);
  avcodec_free_context(&codec);
  avio_closep(&format->pb);
  avformat_free_context(format);
}

}  // namespace tumble
