// Writes the sample videos of the video screen into a folder (assets/videos): three
// short test patterns, each with a clock in a corner and a soft tone. Every whole
// second a white frame flashes and the tone beeps together, which shows at a glance
// whether picture and sound are in step. The same program writes the same pictures every
// run, so the committed files can always be made again.
//
//   tumble_make_videos assets/videos

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "support/TestVideoWriter.h"

namespace {

using tumble::RgbaImage;
using tumble::TestVideoWriter;

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kRate = 25;
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  int r, g, b;
};

void Put(RgbaImage& img, int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  std::uint8_t* p = img.Pixel(x, y);
  p[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0, 255));
  p[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0, 255));
  p[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0, 255));
  p[3] = 255;
}

void Box(RgbaImage& img, int x0, int y0, int w, int h, Rgb c) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) Put(img, x, y, c);
  }
}

// 5 x 7 digits, a colon and a dot, one row a string.
const std::array<std::array<const char*, 7>, 12>& Glyphs() {
  static const std::array<std::array<const char*, 7>, 12> glyphs = {{
      {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},
      {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
      {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"},
      {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "},
      {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
      {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
      {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
      {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
      {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
      {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},
      {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "},
      {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "},
  }};
  return glyphs;
}

void Write(RgbaImage& img, int x, int y, int scale, const std::string& text, Rgb c) {
  for (char ch : text) {
    const int index = ch == ':' ? 10 : ch == '.' ? 11 : ch - '0';
    if (index >= 0 && index < 12) {
      const auto& glyph = Glyphs()[static_cast<size_t>(index)];
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
          if (glyph[static_cast<size_t>(row)][col] == '#') Box(img, x + col * scale, y + row * scale, scale, scale, c);
        }
      }
    }
    x += 6 * scale;
  }
}

// The clock (seconds.frames) in the top right, clear of a player's back button, and for
// the first frames of every second a white border.
void Overlay(RgbaImage& img, int frame) {
  char clock[16];
  std::snprintf(clock, sizeof clock, "%d.%02d", frame / kRate, frame % kRate);
  const int width = 6 * 3 * static_cast<int>(std::string(clock).size()) + 6;
  Box(img, kWidth - 12 - width, 10, width, 7 * 3 + 8, {0, 0, 0});
  Write(img, kWidth - 8 - width, 14, 3, clock, {255, 255, 255});
  if (frame % kRate < 3) {
    const int t = 6;
    Box(img, 0, 0, kWidth, t, {255, 255, 255});
    Box(img, 0, kHeight - t, kWidth, t, {255, 255, 255});
    Box(img, 0, 0, t, kHeight, {255, 255, 255});
    Box(img, kWidth - t, 0, t, kHeight, {255, 255, 255});
  }
}

void Bars(int frame, RgbaImage& img) {
  static const Rgb bars[] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                             {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
  for (int x = 0; x < kWidth; ++x) {
    const Rgb c = bars[x * 7 / kWidth];
    for (int y = 0; y < kHeight * 2 / 3; ++y) Put(img, x, y, c);
    const int grey = x * 255 / (kWidth - 1);
    for (int y = kHeight * 2 / 3; y < kHeight; ++y) Put(img, x, y, {grey / 4, grey / 4, grey / 4});
  }
  // A block sweeps along the bottom over the clip's length.
  const int sweep = frame * (kWidth - 40) / (6 * kRate - 1);
  Box(img, sweep, kHeight * 2 / 3 + 14, 40, 32, {255, 255, 255});
  Overlay(img, frame);
}

void Checker(int frame, RgbaImage& img) {
  const int shift = frame * 2;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool dark = (((x + shift) / 20) + ((y + shift / 2) / 20)) % 2 == 0;
      Put(img, x, y, dark ? Rgb{20, 40, 90} : Rgb{60, 110, 190});
    }
  }
  // A ball bouncing from wall to wall.
  const double t = static_cast<double>(frame) / kRate;
  const double bx = 30 + (kWidth - 60) * std::fabs(std::fmod(t * 0.45, 2.0) - 1.0);
  const double by = 40 + (kHeight - 70) * std::fabs(std::sin(t * kPi * 0.8));
  for (int y = -16; y <= 16; ++y) {
    for (int x = -16; x <= 16; ++x) {
      if (x * x + y * y <= 256) Put(img, static_cast<int>(bx) + x, static_cast<int>(by) + y, {250, 210, 40});
    }
  }
  Overlay(img, frame);
}

void Rings(int frame, RgbaImage& img) {
  const double t = static_cast<double>(frame) / kRate;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double d = std::hypot(x - kWidth / 2.0, y - kHeight / 2.0);
      const double wave = 0.5 + 0.5 * std::sin(d * 0.18 - t * 5.0);
      const double hue = t * 0.6 + d * 0.004;
      const int r = static_cast<int>(wave * (150 + 100 * std::sin(hue * 2 * kPi)));
      const int g = static_cast<int>(wave * (90 + 60 * std::sin(hue * 2 * kPi + 2.1)));
      const int b = static_cast<int>(wave * (150 + 100 * std::sin(hue * 2 * kPi + 4.2)));
      Put(img, x, y, {r + 20, g + 10, b + 30});
    }
  }
  Overlay(img, frame);
}

// A soft tone, with a short brighter beep at every whole second.
std::function<float(double)> Tone(double hz) {
  return [hz](double t) {
    const double intoSecond = std::fmod(t, 1.0);
    const double beep = intoSecond < 0.12 ? std::sin(2 * kPi * 1000.0 * t) * 0.5 * std::min(1.0, (0.12 - intoSecond) / 0.01) : 0.0;
    const double fadeIn = std::min(1.0, t / 0.05);
    return static_cast<float>((std::sin(2 * kPi * hz * t) * 0.15 + beep) * fadeIn);
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  struct Clip {
    const char* file;
    int seconds;
    void (*draw)(int, RgbaImage&);
    double toneHz;
  };
  const Clip clips[] = {{"bars.mp4", 6, Bars, 440.0}, {"checker.mp4", 8, Checker, 330.0}, {"rings.mp4", 5, Rings, 550.0}};
  try {
    for (const Clip& clip : clips) {
      TestVideoWriter::Options options;
      options.frames = clip.seconds * kRate;
      options.width = kWidth;
      options.height = kHeight;
      options.frameRate = kRate;
      options.videoEncoders = "libx264 mpeg4";
      options.draw = clip.draw;
      options.sound = Tone(clip.toneHz);
      const std::string path = std::string(argv[1]) + "/" + clip.file;
      TestVideoWriter::Write(path, options);
      std::printf("%s\n", path.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
