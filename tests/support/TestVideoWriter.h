#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/render/RgbaImage.h"

namespace tumble {

// Encodes small videos for the media tests, so they need no stored files, and for the
// sample videos of assets/videos. By default each frame is one colour that depends on its
// number (FrameColour gives it) and there is no sound.
class TestVideoWriter {
 public:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;
  static constexpr int kFrameRate = 30;

  struct Options {
    int frames = 30;
    int width = kWidth;
    int height = kHeight;
    int frameRate = kFrameRate;
    // FFmpeg encoder names, tried in order; "mpeg4" (a key frame every 10) is always there.
    std::string videoEncoders = "mpeg4";
    // Draws frame `frame` into `picture` (width x height, opaque); empty: FrameColour.
    std::function<void(int frame, RgbaImage& picture)> draw;
    // With a function, an AAC sound track of 44.1 kHz stereo: its value (-1..1) at each
    // moment in seconds, the same on both channels.
    std::function<float(double seconds)> sound;
  };

  // The container follows the extension (.mp4, .avi, .mkv); an .mp4 keeps its index at
  // the front so it plays over http while it downloads. Throws std::runtime_error.
  static void Write(const std::string& path, int frames);
  static void Write(const std::string& path, const Options& options);
  static std::array<std::uint8_t, 3> FrameColour(int frame);
  // The frame whose colour the image's centre shows, or -1 if it matches none closely.
  static int FrameShown(const RgbaImage& image);
};

}  // namespace tumble
