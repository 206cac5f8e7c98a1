#pragma once

#include <string_view>

#include "platform/core/Profiler.h"

namespace tumble {

// Times the rest of the enclosing block as one stage of the frame:
//   ProfileScope scope("physics");
// Scopes opened inside it are its children. Off, it only tests Profiler::enabled().
class ProfileScope {
 public:
  explicit ProfileScope(std::string_view stage) {
    if (Profiler::enabled_) Start(stage);
  }
  ~ProfileScope() {
    if (stage_ != kOff) Stop();
  }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

 private:
  static constexpr StageTimes::StageId kOff = -1;

  void Start(std::string_view stage);
  void Stop();

  StageTimes::StageId stage_ = kOff;
  double start_ = 0.0;
};

}  // namespace tumble
