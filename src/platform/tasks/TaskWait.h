#pragma once

#include "platform/tasks/Transfer.h"

namespace tumble {

// The condition a suspended task resumes on; the scheduler fills in the clock values.
struct TaskWait {
  enum class Kind { Start, Seconds, Frame, FixedStep, Transfer };

  Kind kind = Kind::Start;
  float seconds = 0.0f;
  double resumeAt = 0.0;
  long afterFrame = 0;
  long afterStep = 0;
  const Transfer* transfer = nullptr;
  bool armed = false;

  static TaskWait ForSeconds(float s) { return {Kind::Seconds, s, 0.0, 0, 0, nullptr, false}; }
  static TaskWait ForFrame() { return {Kind::Frame, 0.0f, 0.0, 0, 0, nullptr, false}; }
  static TaskWait ForFixedStep() { return {Kind::FixedStep, 0.0f, 0.0, 0, 0, nullptr, false}; }
  static TaskWait ForTransfer(const Transfer& t) { return {Kind::Transfer, 0.0f, 0.0, 0, 0, &t, false}; }
};

}  // namespace tumble
