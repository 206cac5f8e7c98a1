#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tumble::wav {

// Writes a silent PCM WAV of the given shape, for checks that need exact sample counts.
inline void Write(const std::string& path, int rate, int channels, int bits, long frames) {
  std::ofstream out(path, std::ios::binary);
  const auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
  const uint32_t dataBytes = static_cast<uint32_t>(frames) * blockAlign;
  out.write("RIFF", 4);
  put(36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  put(16, 4);
  put(1, 2);
  put(static_cast<uint32_t>(channels), 2);
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate) * blockAlign, 4);
  put(blockAlign, 2);
  put(static_cast<uint32_t>(bits), 2);
  out.write("data", 4);
  put(dataBytes, 4);
  // 8-bit PCM is unsigned: 128 is silence.
  const char silence = bits == 8 ? static_cast<char>(128) : 0;
  for (uint32_t i = 0; i < dataBytes; ++i) out.put(silence);
}

}  // namespace tumble::wav
