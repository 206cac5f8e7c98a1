/*
 * Encodes numbered flat-colour frames with FFmpeg and recognises a frame again from its colour.
 * Write paints each frame in RGBA, converts it to YUV 4:2:0, sends it to the encoder and lets
 * Drain move finished packets into the container. FrameColour ties the two directions together:
 * Write paints with it and FrameShown searches it for the nearest match. FFmpeg results below zero
 * become exceptions through Check.
 */
#include "TestVideoWriter.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace tumble {

// Red climbs by 7 a frame, green falls by 7 and blue flips with odd and even numbers: frame 3 is
// 37, 209, 200. At frame 33 green would drop below zero and wrap round in its byte.
std::array<std::uint8_t, 3> TestVideoWriter::FrameColour(int frame) {
  // Neighbouring frames differ in every channel, so an off-by-one frame cannot pass.
  return {static_cast<std::uint8_t>(16 + frame * 7), static_cast<std::uint8_t>(230 - frame * 7),
          static_cast<std::uint8_t>(frame % 2 == 0 ? 40 : 200)};
}

// Compares the centre pixel with the colours of frames 0 to 29 and returns the nearest by squared
// distance. An image of another size gives -1, as does a colour whose distance is 432 or more, the
// sum for 12 off in each channel.
int TestVideoWriter::FrameShown(const RgbaImage& image) {
  if (image.width != kWidth || image.height != kHeight) return -1;
  const std::uint8_t* pixel = image.Pixel(kWidth / 2, kHeight / 2);
  int best = -1;
  int bestDistance = 12 * 12 * 3;  // the most lossy coding moves a flat colour by
  for (int frame = 0; frame < 30; ++frame) {
    const auto colour = FrameColour(frame);
    int distance = 0;
    for (int c = 0; c < 3; ++c) distance += (pixel[c] - colour[c]) * (pixel[c] - colour[c]);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = frame;
    }
  }
  return best;
}

namespace {

void Check(int result, const char* what) {
  if (result < 0) throw std::runtime_error(std::string("test video: ") + what + " failed");
}

// Takes packets until the encoder has none ready, which is normal after a frame and also marks the
// end after a flush. Times are converted because the container may have picked its own time base
// when the header was written.
void Drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
  while (avcodec_receive_packet(codec, packet) == 0) {
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    Check(av_interleaved_write_frame(format, packet), "writing a packet");
  }
}

}  // namespace

void TestVideoWriter::Write(const std::string& path, int frames) {
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (encoder == nullptr) throw std::runtime_error("test video: no MPEG-4 encoder");
  AVFormatContext* format = nullptr;
  Check(avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()), "choosing a container");
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* codec = avcodec_alloc_context3(encoder);
  codec->width = kWidth;
  codec->height = kHeight;
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->time_base = AVRational{1, kFrameRate};
  codec->framerate = AVRational{kFrameRate, 1};
  codec->gop_size = 10;
  // Without B-frames, packets leave the encoder in the order the frames are shown.
  codec->max_b_frames = 0;
  codec->flags |= AV_CODEC_FLAG_QSCALE;
  // With the QSCALE flag this asks for a fixed quantiser of 2, a fine setting that keeps the
  // decoded colours near those painted.
  codec->global_quality = FF_QP2LAMBDA * 2;
  // Containers such as MP4 keep the codec's setup data in their own header. The encoder must know
  // this before it is opened.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(codec, encoder, nullptr), "opening the encoder");
  Check(avcodec_parameters_from_context(stream->codecpar, codec), "copying parameters");
  stream->time_base = codec->time_base;
  stream->avg_frame_rate = codec->framerate;
  Check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the file");
  Check(avformat_write_header(format, nullptr), "writing the header");

  AVFrame* rgba = av_frame_alloc();
  rgba->format = AV_PIX_FMT_RGBA;
  rgba->width = kWidth;
  rgba->height = kHeight;
  Check(av_frame_get_buffer(rgba, 0), "allocating a frame");
  AVFrame* yuv = av_frame_alloc();
  yuv->format = AV_PIX_FMT_YUV420P;
  yuv->width = kWidth;
  yuv->height = kHeight;
  Check(av_frame_get_buffer(yuv, 0), "allocating a frame");
  SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGBA, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
  AVPacket* packet = av_packet_alloc();

  for (int i = 0; i < frames; ++i) {
    const auto colour = FrameColour(i);
    for (int y = 0; y < kHeight; ++y) {
      // Rows may be padded, so each one is found by linesize and not by width times four.
      std::uint8_t* row = rgba->data[0] + y * rgba->linesize[0];
      for (int x = 0; x < kWidth; ++x) {
        row[x * 4 + 0] = colour[0];
        row[x * 4 + 1] = colour[1];
        row[x * 4 + 2] = colour[2];
        row[x * 4 + 3] = 255;
      }
    }
    // The encoder may still hold the previous frame's buffer; this gives yuv a fresh one when it
    // does.
    Check(av_frame_make_writable(yuv), "making a frame writable");
    sws_scale(scaler, rgba->data, rgba->linesize, 0, kHeight, yuv->data, yuv->linesize);
    // Counted in units of 1/30 second, so frame 15 is shown at 0.5 s.
    yuv->pts = i;
    Check(avcodec_send_frame(codec, yuv), "encoding a frame");
    Drain(codec, format, stream, packet);
  }
  // A null frame tells the encoder that no more are coming, so that the last Drain gets whatever
  // it still holds.
  Check(avcodec_send_frame(codec, nullptr), "flushing the encoder");
  Drain(codec, format, stream, packet);
  Check(av_write_trailer(format), "writing the trailer");

  av_packet_free(&packet);
  sws_freeContext(scaler);
  av_frame_free(&yuv);
  av_frame_free(&rgba);
  avcodec_free_context(&codec);
  avio_closep(&format->pb);
  avformat_free_context(format);
}

}  // namespace tumble
