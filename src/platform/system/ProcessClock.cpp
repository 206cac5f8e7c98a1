#include "platform/system/ProcessClock.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#ifdef __linux__
#include <time.h>
#include <unistd.h>
#endif

namespace tumble {

namespace {

// Where /proc cannot say, the clock starts with this program's static initialisation.
const auto kLoaded = std::chrono::steady_clock::now();

double SinceLoaded() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - kLoaded).count(); }

}  // namespace

double ProcessClock::SecondsSinceStart() {
#ifdef __linux__
  // Field 22 of /proc/self/stat is the start time in clock ticks after boot; the name in
  // field 2 is in parentheses and may hold spaces, so counting starts after its ')'.
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  timespec boot{};
  if (close != std::string::npos && clock_gettime(CLOCK_BOOTTIME, &boot) == 0) {
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 21; ++i) fields >> field;
    unsigned long long startTicks = 0;
    if (fields >> startTicks) {
      const double now = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) * 1e-9;
      return now - static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
  }
#endif
  return SinceLoaded();
}

}  // namespace tumble
