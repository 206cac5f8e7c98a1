#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/render/RgbaImage.h"

namespace tumble {

// Encodes small flat-coloured videos for the media tests, so they need no stored files.
// Each frame is one colour that depends on its number; FrameColour gives it.
class TestVideoWriter {
 public:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;
  static constexpr int kFrameRate = 30;

  // Writes `frames` frames (FFmpeg's "mpeg4" encoder, a key frame every 10) to path; the container
  // follows the extension (.mp4, .avi). Throws std::runtime_error when it cannot.
  static void Write(const std::string& path, int frames);
  static std::array<std::uint8_t, 3> FrameColour(int frame);
  // The frame whose colour the image's centre shows, or -1 if it matches none closely.
  static int FrameShown(const RgbaImage& image);
};

}  // namespace tumble
