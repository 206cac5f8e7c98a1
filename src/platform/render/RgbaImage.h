#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tumble {

// 8-bit RGBA pixels, rows from the top of the image down.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  RgbaImage() = default;
  RgbaImage(int width_, int height_);

  std::uint8_t* Pixel(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* Pixel(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  void FlipRows();

  // Returns false and fills error (when given) if the file cannot be written.
  bool WritePng(const std::string& path, std::string* error = nullptr) const;
  // Any format stb_image reads; nothing when the file is missing or not an image.
  static std::optional<RgbaImage> Load(const std::string& path, std::string* error = nullptr);
};

}  // namespace tumble
