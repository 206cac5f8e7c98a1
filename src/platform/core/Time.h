#pragma once

namespace tumble {

// The two clocks. deltaTime is the rendered frame's length, and inside a physics step
// it is the fixed step, so code scaled by it works in either pass.
//
// timeScale slows or stops game time: a frame adds deltaTime = its real length times
// timeScale to time and to the physics accumulator, so at 0.5 the physics steps come half
// as often (each still fixedDeltaTime long) and at 0 none come at all. The unscaled clock
// always runs in real frame lengths, for what must move while the game is paused.
struct Time {
  static inline float deltaTime = 1.0f / 60.0f;
  static inline float fixedDeltaTime = 0.02f;
  static inline float unscaledDeltaTime = 1.0f / 60.0f;
  static inline float timeScale = 1.0f;
  static inline double time = 0.0;
  static inline double unscaledTime = 0.0;
  static inline double fixedTime = 0.0;
  static inline long frameCount = 0;
  static inline long fixedStepCount = 0;
  static inline bool inFixedStep = false;
  // A frame owes at most this many physics steps, so a stall never spirals.
  static inline int maximumStepsPerFrame = 5;

  static void Reset() {
    deltaTime = 1.0f / 60.0f;
    unscaledDeltaTime = deltaTime;
    timeScale = 1.0f;
    time = fixedTime = unscaledTime = 0.0;
    frameCount = fixedStepCount = 0;
    inFixedStep = false;
  }
};

}  // namespace tumble
