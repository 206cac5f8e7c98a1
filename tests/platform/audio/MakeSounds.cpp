// Writes the game's sound effects into a folder (assets/sounds): short knocks made of a
// decaying noise burst over a falling low sine. A fixed seed makes every run write the
// same bytes, so the committed files can always be regenerated.
//
//   tumble_make_sounds assets/sounds

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Knock {
  const char* file;
  double seconds;
  double startHz;   // the sine falls from here...
  double endHz;     // ...to here, like a struck body
  double toneDecay;  // seconds for the sine to fall to 1/e
  double noiseDecay;
  double noiseLevel;
  double brightness;  // 0..1: how much of the noise's high end survives the low-pass
  double peak;
  uint32_t seed;
};

// Small and portable, so the files do not depend on the standard library's generators.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
  }

 private:
  uint32_t state_;
};

std::vector<int16_t> Render(const Knock& k) {
  const int frames = static_cast<int>(k.seconds * kRate);
  std::vector<double> mix(static_cast<size_t>(frames));
  Noise noise(k.seed);
  double phase = 0.0;
  double filtered = 0.0;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = k.endHz + (k.startHz - k.endHz) * std::exp(-t / 0.05);
    phase += 2.0 * kPi * hz / kRate;
    const double tone = std::sin(phase) * std::exp(-t / k.toneDecay);
    filtered += (noise.Next() - filtered) * k.brightness;
    const double burst = filtered * k.noiseLevel * std::exp(-t / k.noiseDecay);
    // A 2 ms attack and a 20 ms tail keep the edges from clicking.
    const double attack = std::min(1.0, t / 0.002);
    const double release = std::min(1.0, (k.seconds - t) / 0.02);
    mix[static_cast<size_t>(i)] = (tone + burst) * attack * release;
  }
  double loudest = 1e-9;
  for (double v : mix) loudest = std::max(loudest, std::fabs(v));
  std::vector<int16_t> out;
  out.reserve(mix.size());
  for (double v : mix) out.push_back(static_cast<int16_t>(std::lround(v / loudest * k.peak * 32767.0)));
  return out;
}

void PutLe(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  PutLe(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, kRate, 4);
  PutLe(out, kRate * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out.write("data", 4);
  PutLe(out, dataBytes, 4);
  for (int16_t s : samples) PutLe(out, static_cast<uint16_t>(s), 2);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const Knock knocks[] = {
      {"hit1.wav", 0.34, 160.0, 62.0, 0.10, 0.030, 0.9, 0.35, 0.80, 11u},
      {"hit2.wav", 0.38, 140.0, 55.0, 0.12, 0.040, 1.0, 0.28, 0.80, 23u},
      {"impact1.wav", 0.16, 320.0, 150.0, 0.045, 0.018, 0.7, 0.55, 0.60, 37u},
      {"impact2.wav", 0.20, 260.0, 120.0, 0.055, 0.022, 0.8, 0.45, 0.60, 41u},
      {"impact3.wav", 0.24, 220.0, 105.0, 0.065, 0.025, 0.8, 0.40, 0.60, 53u},
      {"step.wav", 0.12, 180.0, 90.0, 0.030, 0.020, 1.2, 0.20, 0.45, 67u},
  };
  for (const Knock& k : knocks) {
    const std::string path = std::string(argv[1]) + "/" + k.file;
    if (!WriteWav(path, Render(k))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s %.2f s\n", path.c_str(), k.seconds);
  }
  return 0;
}
