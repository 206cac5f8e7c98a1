#pragma once

namespace tumble {

// Texture coordinate; v grows upwards in the image, the way GL samples a texture
// uploaded bottom row first.
struct TexCoord {
  float u = 0.0f;
  float v = 0.0f;

  constexpr TexCoord() = default;
  constexpr TexCoord(float u_, float v_) : u(u_), v(v_) {}
};

}  // namespace tumble
