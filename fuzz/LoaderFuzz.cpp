// libFuzzer target for the scene and prefab loader and the input-script reader. The first
// byte picks which one reads the rest; a load error is a fine answer, anything else (a
// crash, a sanitizer report, an unexpected exception, a scene that loads non-finite) is a
// finding. Built with clang (-DTUMBLE_BUILD_FUZZ=ON); see the README.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/UntrustedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tumble::test::UntrustedInput;
  static UntrustedInput input(TUMBLE_SOURCE_DIR "/assets");
  if (size == 0) return 0;
  const UntrustedInput::Kind kinds[] = {UntrustedInput::Kind::Scene, UntrustedInput::Kind::Prefab,
                                        UntrustedInput::Kind::InputScript};
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string why;
  if (input.Feed(kinds[data[0] % 3], text, &why) == UntrustedInput::Outcome::Faulted) {
    std::fprintf(stderr, "fault: %s\n", why.c_str());
    std::abort();
  }
  return 0;
}
