/*
 * Holds the pixel buffer's operations and reads and writes image files through stb. The two
 * IMPLEMENTATION macros put stb's function bodies into this source file, so no other one in the
 * program may define them with external linkage.
 */
#include "platform/render/RgbaImage.h"

#include <algorithm>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>

namespace tumble {

// Negative sizes become 0. The buffer is sized from the clamped members, so width and height must
// stay declared before pixels; 3 by 2 gives 24 zero bytes.
RgbaImage::RgbaImage(int width_, int height_)
    : width(std::max(0, width_)),
      height(std::max(0, height_)),
      pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0) {}

void RgbaImage::FlipRows() {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> row(stride);
  // With five rows, 0 swaps with 4 and 1 with 3; the middle row stays.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = Pixel(0, top);
    std::uint8_t* b = Pixel(0, bottom);
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
}

bool RgbaImage::WritePng(const std::string& path, std::string* error) const {
  // The fields are public, so the buffer may no longer match the size, and stb would read past its
  // end.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height * 4) {
    if (error) *error = "cannot write an empty or inconsistent image to " + path;
    return false;
  }
  if (stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) == 0) {
    if (error) *error = "could not write PNG " + path;
    return false;
  }
  return true;
}

std::optional<RgbaImage> RgbaImage::Load(const std::string& path, std::string* error) {
  int w = 0;
  int h = 0;
  int channels = 0;
  // The final 4 makes stb convert to RGBA whatever the file holds, so the copy below has matching
  // sizes.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (data == nullptr) {
    if (error) *error = "could not read image " + path + ": " + stbi_failure_reason();
    return std::nullopt;
  }
  RgbaImage image(w, h);
  std::memcpy(image.pixels.data(), data, image.pixels.size());
  stbi_image_free(data);
  return image;
}

}  // namespace tumble
