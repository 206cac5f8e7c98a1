/*
 * Gathers frames, real time and physics steps over a window, then turns them into rates, starts
 * the next window and writes the text. The rates are worked out even when the object has no Text.
 */
#include "sample/FrameCounter.h"

#include <cstdio>

#include "platform/core/Time.h"
#include "platform/ui/Text.h"

namespace tumble {

void FrameCounter::Update() {
  // The -1 marks the first Update, so steps taken before it are left out.
  if (stepsAtStart < 0) stepsAtStart = static_cast<int>(Time::fixedStepCount);
  ++frames;
  elapsed += Time::unscaledDeltaTime;
  // The second test prevents a division by zero when updateInterval is 0 and no time has passed.
  if (elapsed < updateInterval || elapsed <= 0.0f) return;
  // 30 frames in 0.5 s give 60 fps, shown with 16.7 ms.
  framesPerSecond = static_cast<float>(frames) / elapsed;
  stepsPerSecond = static_cast<float>(Time::fixedStepCount - stepsAtStart) / elapsed;
  frames = 0;
  elapsed = 0.0f;
  stepsAtStart = static_cast<int>(Time::fixedStepCount);
  if (Text* text = GetComponent<Text>()) {
    char line[64];
    std::snprintf(line, sizeof line, "%.0f fps  %.1f ms  %.0f steps/s", framesPerSecond, 1000.0f / framesPerSecond,
                  stepsPerSecond);
    text->text = line;
  }
}

void FrameCounter::Reflect(TypeBuilder<FrameCounter>& t) {
  t.Field("updateInterval", &FrameCounter::updateInterval);
  t.State("frames", &FrameCounter::frames)
      .State("stepsAtStart", &FrameCounter::stepsAtStart)
      .State("elapsed", &FrameCounter::elapsed)
      .State("framesPerSecond", &FrameCounter::framesPerSecond)
      .State("stepsPerSecond", &FrameCounter::stepsPerSecond);
}

}  // namespace tumble
