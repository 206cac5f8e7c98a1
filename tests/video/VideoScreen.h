#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/input/PointerEvent.h"
#include "platform/media/VideoPlayer.h"
#include "support/Scenario.h"
#include "video/PregressBarAlphaControl.h"
#include "video/VideoPlayerControl.h"

namespace tumble::test {

// The video scene loaded headless, with the objects its tests look at.
class VideoScreen {
 public:
  static constexpr const char* kView = "Canvas/VideoView";
  static constexpr const char* kLoading = "Canvas/VideoView/LoadingScreen";
  static constexpr const char* kStart = "Canvas/StartImage";

  explicit VideoScreen(float frameDt = 1.0f / 60.0f) : s("video", frameDt) {}

  VideoPlayerControl& control() { return s.Get<VideoPlayerControl>(kView); }
  VideoPlayer& player() { return s.Get<VideoPlayer>(kView); }
  bool Active(const std::string& path) { return s.Object(path).activeInHierarchy(); }
  bool Loading() { return Active(kLoading); }
  bool Cached() { return s.Field(kView, "VideoPlayerControl", "isVideoCached").get<bool>(); }

  // As a list button's binding calls it: under the engine's guard, so a bad index logs.
  void Show(int index) {
    Scene::Guard(control(), "ToVideoShowing", [&] { control().ToVideoShowing(index); });
  }
  // Frames with the decoding worker given time to catch up after each, so that playback
  // (but not the time an open takes) repeats exactly from run to run.
  void Paced(int frames) {
    for (int i = 0; i < frames; ++i) {
      s.Frames(1);
      EXPECT_TRUE(player().WaitForWorker(10.0));
    }
  }
  // Paced frames until the chosen video's frames are known.
  bool Loaded() {
    for (int i = 0; i < 200 && player().frameCount() == 0; ++i) Paced(1);
    return player().frameCount() != 0;
  }
  void Pointer(PointerEventType type, float x, float y, int id = 0) {
    Input::System().QueuePointerEvent(PointerEvent{id, type, x, y});
  }

  Scenario s;
};

}  // namespace tumble::test
