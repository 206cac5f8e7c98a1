#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "VideoScreen.h"
#include "platform/core/Debug.h"
#include "platform/storage/TempFolder.h"
#include "platform/ui/Image.h"
#include "support/TestVideoWriter.h"
#include "video/VideoProgressBar.h"

namespace tumble::test {
namespace {

constexpr const char* kFill = "Canvas/VideoView/Fill";
// The bar on a 1280 x 720 screen: x from 140 to 1240, y from 642 to 666.
constexpr float kLeft = 140.0f;
constexpr float kRight = 1240.0f;
constexpr float kBarY = 654.0f;
// Over the picture, clear of every control.
constexpr float kSurfaceX = 640.0f;
constexpr float kSurfaceY = 300.0f;

// A 301-frame video in place of the list, paused and ready on the bar.
class VideoProgressBarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new TempFolder();
    TestVideoWriter::Write((folder->path() / "long.mp4").string(), 301);
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  void SetUp() override {
    v.s.SetField(VideoScreen::kView, "VideoPlayerControl", "refsAll", {(folder->path() / "long.mp4").string()});
    v.Show(0);
    ASSERT_TRUE(v.Loaded());
    ASSERT_EQ(v.player().frameCount(), 301u);
    v.player().Pause();
  }
  float Fill() { return v.s.Get<Image>(kFill).fillAmount; }
  static std::int64_t FrameAt(float x) { return static_cast<std::int64_t>(301.0f * ((x - kLeft) / (kRight - kLeft))); }

  static inline TempFolder* folder = nullptr;
  VideoScreen v;
};

TEST_F(VideoProgressBarTest, APressSeeksToItsPlaceAlongTheBar) {
  const struct {
    float x;
    std::int64_t frame;
  } presses[] = {{kLeft, 0}, {(kLeft + kRight) / 2.0f, 150}, {kLeft + 110.0f, 30}, {kRight - 0.5f, 300}};
  for (const auto& p : presses) {
    v.Pointer(PointerEventType::Down, p.x, kBarY);
    v.Pointer(PointerEventType::Up, p.x, kBarY);
    v.Paced(1);
    EXPECT_EQ(v.player().frame(), p.frame) << p.x;
  }
  // The exact right edge lies outside what a press can hit; a drag gets there, and past it.
  v.Pointer(PointerEventType::Down, kLeft + 10.0f, kBarY);
  v.Pointer(PointerEventType::Move, kRight, kBarY);
  v.Paced(1);
  EXPECT_EQ(v.player().frame(), 300);  // 301 x 1, which lands on the last frame
  v.Pointer(PointerEventType::Move, kLeft - 50.0f, kBarY - 80.0f);
  v.Pointer(PointerEventType::Up, kLeft - 50.0f, kBarY - 80.0f);
  v.Paced(1);
  EXPECT_EQ(v.player().frame(), 0);
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(VideoProgressBarTest, DraggingSeeksOnEveryMove) {
  v.Pointer(PointerEventType::Down, 250.0f, kBarY);
  v.Paced(1);
  EXPECT_EQ(v.player().frame(), FrameAt(250.0f));
  for (float x : {300.0f, 420.0f, 410.0f, 900.0f, 1000.0f}) {
    v.Pointer(PointerEventType::Move, x, kBarY + 6.0f);
    v.Paced(1);
    EXPECT_EQ(v.player().frame(), FrameAt(x)) << x;
  }
  v.Pointer(PointerEventType::Up, 1000.0f, kBarY);
  v.Paced(2);
  EXPECT_EQ(v.player().frame(), FrameAt(1000.0f));
  EXPECT_NEAR(Fill(), static_cast<float>(FrameAt(1000.0f)) / 301.0f, 1e-6f);
}

TEST_F(VideoProgressBarTest, APointThatCannotBeConvertedSeeksNowhere) {
  v.player().SetFrame(77);
  auto& bar = v.s.Get<VideoProgressBar>(kFill);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PointerEventData event;
  event.position = {nan, kBarY};
  Scene::Guard(bar, "OnPointerDown", [&] { bar.OnPointerDown(event); });
  Scene::Guard(bar, "OnDrag", [&] { bar.OnDrag(event); });
  EXPECT_EQ(v.player().frame(), 77);
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST(VideoProgressBarFillTest, TheBarFillsWithPlaybackFromEmpty) {
  VideoScreen v;
  const auto fill = [&] { return static_cast<float>(v.s.Get<Image>(kFill).fillAmount); };
  v.Show(1);
  // No frames known yet: the bar is left as it is, empty.
  EXPECT_EQ(v.player().frame(), -1);
  v.Paced(1);
  EXPECT_EQ(fill(), 0.0f);
  ASSERT_TRUE(v.Loaded());
  ASSERT_EQ(v.player().frameCount(), 200u);
  v.player().Pause();
  v.player().SetFrame(50);
  v.Paced(1);
  EXPECT_FLOAT_EQ(fill(), 0.25f);
  v.player().Play();
  v.Paced(120);  // two seconds at 25 frames a second
  EXPECT_EQ(v.player().frame(), 100);
  EXPECT_FLOAT_EQ(fill(), 0.5f);
}

// Time in quarter seconds, which add up exactly.
class VideoAutoHideTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 0.25f;

  void SetUp() override {
    v.Show(2);
    ASSERT_TRUE(v.Loaded());
    v.Paced(1);
  }
  std::vector<float> Alphas() {
    std::vector<float> alphas;
    for (const auto& image : v.s.Get<PregressBarAlphaControl>("Canvas/VideoView/Surface").allImages) {
      alphas.push_back(image->color.a);
    }
    return alphas;
  }
  bool Shown() { return Alphas() == std::vector<float>(7, 1.0f); }
  bool Hidden() { return Alphas() == std::vector<float>(7, 0.0f); }
  void Press(int id = 0) { v.Pointer(PointerEventType::Down, kSurfaceX + static_cast<float>(id) * 40.0f, kSurfaceY, id); }
  void Release(int id = 0) { v.Pointer(PointerEventType::Up, kSurfaceX + static_cast<float>(id) * 40.0f, kSurfaceY, id); }
  // Seconds from now until the controls are hidden, frame by frame.
  float SecondsUntilHidden() {
    for (int frames = 1; frames <= 80; ++frames) {
      v.Paced(1);
      if (Hidden()) return static_cast<float>(frames) * kDt;
      EXPECT_TRUE(Shown()) << "after " << frames * kDt << " s";
    }
    return -1.0f;
  }

  VideoScreen v{kDt};
};

TEST_F(VideoAutoHideTest, TheControlsStartHiddenAndHideSevenSecondsAfterTheRelease) {
  EXPECT_TRUE(Hidden());
  Press();
  v.Paced(1);
  EXPECT_TRUE(Shown());
  // However long the press lasts.
  v.Paced(60);
  EXPECT_TRUE(Shown());
  Release();
  EXPECT_FLOAT_EQ(SecondsUntilHidden(), 7.0f);
  EXPECT_GE(v.s.Field("Canvas/VideoView/Surface", "PregressBarAlphaControl", "deltaTime").get<float>(), 7.0f);

  // Leaving the screen and coming back starts them hidden, whatever they were.
  Press();
  v.Paced(1);
  v.s.Click("Canvas/VideoView/Back");
  v.Paced(1);
  v.Show(2);
  EXPECT_TRUE(Hidden());
}

TEST_F(VideoAutoHideTest, PressingAgainDropsThePendingHide) {
  Press();
  Release();
  v.Paced(1);
  v.Paced(12);  // three seconds of the seven
  Press();
  v.Paced(40);  // held well past the first hide's time
  EXPECT_TRUE(Shown());
  Release();
  EXPECT_FLOAT_EQ(SecondsUntilHidden(), 7.0f);
}

TEST_F(VideoAutoHideTest, WithTwoFingersOneCountdownStartsWhenTheLastLifts) {
  Press(1);
  Press(2);
  v.Paced(1);
  Release(1);
  v.Paced(40);  // ten seconds with a finger still down
  EXPECT_TRUE(Shown());
  // Both lifting close together still give one countdown of seven seconds, not two halves.
  Press(1);
  v.Paced(1);
  Release(2);
  v.Paced(1);
  Release(1);
  EXPECT_FLOAT_EQ(SecondsUntilHidden(), 7.0f);
}

TEST_F(VideoAutoHideTest, TouchingPlayOrPauseStartsTheSevenSecondsAfresh) {
  Press();
  Release();
  v.Paced(20);  // five seconds
  v.s.Click("Canvas/VideoView/PauseButton");
  // The waiting hide counts again from its next run, in this frame's task pass.
  EXPECT_FLOAT_EQ(SecondsUntilHidden(), 7.0f + kDt);
  EXPECT_FALSE(v.player().isPlaying());
}

}  // namespace
}  // namespace tumble::test
