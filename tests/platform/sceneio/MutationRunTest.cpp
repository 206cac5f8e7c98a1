// The loaders against damaged copies of the real files: a few thousand deterministic
// mutations of the arena, the lab, the ragdoll prefab and an input script, each parsed and
// loaded (no simulation). Every one must be refused with a load error or load into a finite
// scene. The fuzz target (fuzz/) runs the same check on inputs libFuzzer makes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/UntrustedInput.h"

namespace tumble::test {
namespace {

using Kind = UntrustedInput::Kind;
using Outcome = UntrustedInput::Outcome;

std::string ReadAsset(const std::string& relative) {
  std::ifstream in(std::string(TUMBLE_SOURCE_DIR) + "/assets/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Values that once slipped through: past the float range, past double, past 32 bits,
// denormal, huge but finite, deep, with a NUL or a newline.
const std::array<const char*, 14> kHostileValues = {
    "1e39", "-1e39", "1e400", "3.4e38", "1e12", "4294967297", "-2147483649", "1e-45", "-0", "0",
    "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
    "\"a\\u0000b\"", "\"two\\nlines\"", "{\"euler\": [1e39, 0, 0]}",
};

// One deterministic mutation of text, chosen by rng: mostly value swaps that keep the file
// well formed, so most mutants reach the loader rather than the parser.
std::string Mutate(const std::string& text, std::mt19937& rng) {
  auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  std::string out = text;
  const int edits = 1 + static_cast<int>(pick(3));
  for (int e = 0; e < edits; ++e) {
    switch (pick(6)) {
      case 0:
      case 1: {  // a number becomes a hostile value
        std::vector<size_t> numbers;
        for (size_t i = 1; i < out.size(); ++i) {
          const bool digit = (out[i] >= '0' && out[i] <= '9') || out[i] == '-';
          const bool after = out[i - 1] == ' ' || out[i - 1] == '[' || out[i - 1] == ':' || out[i - 1] == ',';
          if (digit && after) numbers.push_back(i);
        }
        if (numbers.empty()) break;
        const size_t at = numbers[pick(numbers.size())];
        size_t end = at;
        while (end < out.size() && std::string_view("0123456789.-+eE").find(out[end]) != std::string_view::npos) ++end;
        out.replace(at, end - at, kHostileValues[pick(kHostileValues.size())]);
        break;
      }
      case 2: {  // a string becomes a hostile value or a name from elsewhere in the file
        const size_t quote = out.find('"', pick(out.size()));
        if (quote == std::string::npos) break;
        const size_t close = out.find('"', quote + 1);
        if (close == std::string::npos) break;
        out.replace(quote, close - quote + 1, kHostileValues[pick(kHostileValues.size())]);
        break;
      }
      case 3: {  // a span is dropped
        const size_t at = pick(out.size());
        out.erase(at, std::min(out.size() - at, 1 + pick(40)));
        break;
      }
      case 4: {  // a span is repeated
        const size_t at = pick(out.size());
        out.insert(at, out.substr(at, 1 + pick(80)));
        break;
      }
      default:  // a byte becomes any byte, NUL included
        out[pick(out.size())] = static_cast<char>(pick(256));
        break;
    }
  }
  return out;
}

struct Source {
  const char* name;
  Kind kind;
  std::string text;
  int cases;
};

TEST(SceneIoMutationRun, EveryMutantIsRefusedOrLoadsFinite) {
  UntrustedInput input(std::string(TUMBLE_SOURCE_DIR) + "/assets");
  const Source sources[] = {
      {"arena.json", Kind::Scene, ReadAsset("scenes/arena.json"), 600},
      {"ragdoll_lab.json", Kind::Scene, ReadAsset("scenes/ragdoll_lab.json"), 700},
      {"ragdoll.json (prefab)", Kind::Prefab, ReadAsset("prefabs/ragdoll.json"), 700},
      {"input script", Kind::InputScript,
       R"([{"t": 0, "axis": "Vertical", "value": 1}, {"t": 0.5, "axis": "Mouse X", "value": 2.5},
          {"t": 1, "pointer": "down", "x": 640, "y": 360, "id": 1}, {"t": 1.5, "pointer": "move", "x": 700, "y": 300, "id": 1},
          {"t": 2, "pointer": "up", "id": 1}, {"t": 2.5, "click": "Canvas/Start/Play"}, {"t": 3, "axis": "Jump", "value": null}])",
       1000},
  };
  std::printf("%-24s %8s %8s %8s\n", "source", "refused", "ran", "crashed");
  int faults = 0;
  for (const Source& source : sources) {
    // The unmutated file loads: the run measures the mutations, not a broken asset.
    ASSERT_EQ(input.Feed(source.kind, source.text), Outcome::Ran) << source.name;
    std::array<int, 3> counts{};
    for (int i = 0; i < source.cases; ++i) {
      std::mt19937 rng(static_cast<unsigned>(i));
      const std::string mutant = Mutate(source.text, rng);
      std::string why;
      const Outcome outcome = input.Feed(source.kind, mutant, &why);
      ++counts[static_cast<size_t>(outcome)];
      if (outcome == Outcome::Faulted && ++faults <= 5) ADD_FAILURE() << source.name << " case " << i << ": " << why;
    }
    std::printf("%-24s %8d %8d %8d\n", source.name, counts[0], counts[1], counts[2]);
  }
  std::fflush(stdout);
  EXPECT_EQ(faults, 0);
}

}  // namespace
}  // namespace tumble::test
