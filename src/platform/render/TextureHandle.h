#pragma once

#include <cstdint>

namespace tumble {

// A texture made by GlRenderer from RGBA pixels; id 0 is "no texture".
struct TextureHandle {
  std::uint32_t id = 0;
  int width = 0;
  int height = 0;

  explicit operator bool() const { return id != 0; }
};

}  // namespace tumble
