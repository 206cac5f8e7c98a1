/*
 * Drives the video scene headless through VideoScreen and checks how choosing, loading, playing
 * and leaving a video show up in the active objects, the player and the log. A test picks an entry
 * by calling Show or clicking a list button, then runs frames until the player knows its frame
 * count, which ends the loading state. Several tests replace the refsAll list with their own
 * addresses, and must do so before choosing an entry. The captured log and the player preferences
 * outlive a single screen, so tests that count errors per step clear the capture first.
 */
#include <gtest/gtest.h>

#include <string>

#include "VideoScreen.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/storage/MemoryKeyValueStore.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/TempFolder.h"
#include "platform/system/Application.h"
#include "support/Loopback.h"
#include "support/TestVideoWriter.h"

namespace tumble::test {
namespace {

TEST(VideoScreenTest, TheLoadingScreenStaysUpExactlyUntilTheFramesAreKnown) {
  VideoScreen v;
  EXPECT_TRUE(v.Active(VideoScreen::kStart));
  EXPECT_FALSE(v.Active(VideoScreen::kView));

  // Show calls the control directly and no frame runs before the checks below, so they see the
  // state the call itself leaves behind.
  v.Show(0);
  EXPECT_EQ(v.player().url, "videos/bars.mp4");
  EXPECT_FALSE(v.Active(VideoScreen::kStart));
  EXPECT_TRUE(v.Active(VideoScreen::kView));
  EXPECT_TRUE(v.Loading());
  EXPECT_FALSE(v.Cached());
  EXPECT_TRUE(v.Active("Canvas/VideoView/PauseButton"));
  EXPECT_FALSE(v.Active("Canvas/VideoView/PlayButton"));
  EXPECT_EQ(v.player().frameCount(), 0u);
  // Hidden in the very frame the frames become known, and not before.
  for (int i = 0; i < 200 && v.player().frameCount() == 0; ++i) {
    v.Paced(1);
    EXPECT_EQ(v.Loading(), v.player().frameCount() == 0) << "frame " << i;
  }
  EXPECT_EQ(v.player().frameCount(), 150u);
  EXPECT_TRUE(v.Cached());
  EXPECT_TRUE(v.player().isPlaying());

  // Another choice while showing: loading again, with no frames known in between.
  v.Show(1);
  // The old count of 150 has to be gone at once; if it lingered, the loop below would end before
  // its first frame.
  EXPECT_TRUE(v.Loading());
  EXPECT_FALSE(v.Cached());
  EXPECT_EQ(v.player().frameCount(), 0u);
  for (int i = 0; i < 200 && v.player().frameCount() == 0; ++i) {
    v.Paced(1);
    EXPECT_EQ(v.Loading(), v.player().frameCount() == 0) << "frame " << i;
  }
  EXPECT_EQ(v.player().frameCount(), 200u);
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST(VideoScreenTest, AnIndexOutsideTheListChangesNothing) {
  VideoScreen v;
  // With four entries the valid indices are 0 to 3, so 4 is the first one past the end and -1 the
  // first one below.
  for (int index : {4, -1}) {
    // Cleared for each index, or the second pass would count the first pass's error too.
    Debug::ClearCapture();
    v.Show(index);
    EXPECT_EQ(Debug::CountErrors(), 1u) << index;
    EXPECT_TRUE(Debug::Contains("index " + std::to_string(index) + " is outside 'refsAll' of 4 entries"));
    EXPECT_TRUE(v.Active(VideoScreen::kStart));
    EXPECT_FALSE(v.Active(VideoScreen::kView));
    EXPECT_EQ(v.player().url, "");
  }
}

TEST(VideoScreenTest, BackToTheListAndAgainResumesTheLoadingStep) {
  VideoScreen v;
  v.Show(2);
  ASSERT_TRUE(v.Loaded());
  v.s.Click("Canvas/VideoView/Back");
  v.Paced(1);
  EXPECT_TRUE(v.Active(VideoScreen::kStart));
  EXPECT_FALSE(v.Active(VideoScreen::kView));
  EXPECT_FALSE(v.player().isPlaying());

  v.s.Click("Canvas/StartImage/Entry1");
  v.Paced(1);
  EXPECT_TRUE(v.Active(VideoScreen::kView));
  EXPECT_FALSE(v.Active(VideoScreen::kStart));
  ASSERT_TRUE(v.Loaded());
  EXPECT_FALSE(v.Loading());
  EXPECT_EQ(v.player().frameCount(), 200u);
  EXPECT_TRUE(v.player().isPlaying());
}

TEST(VideoScreenTest, AddressesThatDoNotOpenKeepTheLoadingScreenWhileTheGameRunsOn) {
  VideoScreen v;
  SilentListener slow;
  const std::string missing = "videos/none-such.mp4";
  const std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/rings.mp4";
  // Three ways of not opening: a file that is absent, a port that refuses the connection and a
  // server that never answers.
  v.s.SetField(VideoScreen::kView, "VideoPlayerControl", "refsAll", {missing, dead, slow.Url("/rings.mp4")});

  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    v.s.Click("Canvas/StartImage/Entry" + std::to_string(index));
    // The counter is static and runs on across the passes, so only the difference is compared.
    const long before = Time::frameCount;
    // Unpaced: a silent server would hold a paced frame up for the worker's whole wait.
    for (int i = 0; i < 90; ++i) {
      v.s.Frames(1);
      ASSERT_TRUE(v.Loading()) << "frame " << i;
    }
    EXPECT_EQ(Time::frameCount - before, 90);
    EXPECT_EQ(v.player().frameCount(), 0u);
    // The way back lies above the loading screen and still answers.
    v.s.Click("Canvas/VideoView/Back");
    v.s.Frames(1);
    EXPECT_TRUE(v.Active(VideoScreen::kStart));
  }
}

TEST(VideoScreenTest, EachFailingAddressIsReportedOnceByAddressAndReason) {
  VideoScreen v;
  const std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/rings.mp4";
  v.s.SetField(VideoScreen::kView, "VideoPlayerControl", "refsAll", {"videos/none-such.mp4", dead});
  const struct {
    int index;
    std::string address, reason;
  } cases[] = {{0, "videos/none-such.mp4", "No such file"}, {1, dead, "Connection refused"}};
  for (const auto& c : cases) {
    Debug::ClearCapture();
    v.Show(c.index);
    // One second at 60 frames a second, so a report repeated on later frames would push the count
    // above one.
    v.Paced(60);
    EXPECT_TRUE(v.Loading()) << c.address;
    ASSERT_EQ(Debug::CountErrors(), 1u) << c.address;
    EXPECT_TRUE(Debug::Contains(c.address)) << c.address;
    EXPECT_TRUE(Debug::Contains(c.reason)) << c.address;
  }
}

TEST(VideoScreenTest, TheStreamedEntryPlaysFromALoopbackServer) {
  VideoScreen v;
  LoopbackServer server;
  ASSERT_TRUE(server.server.set_mount_point("/", TUMBLE_SOURCE_DIR "/assets/videos"));
  server.Start();
  v.s.SetField(VideoScreen::kView, "VideoPlayerControl", "refsAll", {server.Url("/rings.mp4")});
  v.Show(0);
  ASSERT_TRUE(v.Loaded()) << v.player().error();
  EXPECT_FALSE(v.Loading());
  EXPECT_EQ(v.player().frameCount(), 125u);
  v.Paced(30);
  // Thirty frames of 1/60 s make half a second; at 25 frames a second that is 12.5, cut down to
  // frame 12.
  EXPECT_EQ(v.player().frame(), 12);
  EXPECT_NE(v.player().texture(), nullptr);
}

TEST(VideoScreenTest, PlayAndPauseSwapEachOtherAndThePlayer) {
  VideoScreen v;
  v.Show(1);
  ASSERT_TRUE(v.Loaded());
  v.s.Click("Canvas/VideoView/PauseButton");
  v.Paced(1);
  EXPECT_FALSE(v.player().isPlaying());
  EXPECT_FALSE(v.Active("Canvas/VideoView/PauseButton"));
  EXPECT_TRUE(v.Active("Canvas/VideoView/PlayButton"));
  // Taken after the frame that follows the click, so the pause has already taken hold.
  const std::int64_t paused = v.player().frame();
  v.Paced(30);
  EXPECT_EQ(v.player().frame(), paused);

  v.s.Click("Canvas/VideoView/PlayButton");
  v.Paced(30);
  EXPECT_TRUE(v.player().isPlaying());
  EXPECT_GT(v.player().frame(), paused);
  EXPECT_TRUE(v.Active("Canvas/VideoView/PauseButton"));
  EXPECT_FALSE(v.Active("Canvas/VideoView/PlayButton"));
}

TEST(VideoScreenTest, EverySampleVideoPlaysToItsEndWithItsSound) {
  VideoScreen v;
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    v.Show(index);
    ASSERT_TRUE(v.Loaded());
    EXPECT_TRUE(v.player().hasSound());
    // The length sets the loop's limit: 200 frames at 25 a second give 8 s, and with one second to
    // spare (8 + 1) * 60 = 540 passes. A video that never ends then fails the check after the loop
    // instead of hanging the test.
    const double seconds = static_cast<double>(v.player().frameCount()) / v.player().frameRate();
    for (int i = 0; i < static_cast<int>((seconds + 1.0) * 60.0) && !v.player().reachedEnd(); ++i) {
      v.Paced(1);
      // The first frames are left out, as is the time after playback stops; in between, sound and
      // picture may differ by 0.1 s, or 2.5 frames at 25 a second.
      if (v.player().isPlaying() && v.player().frame() > 5) {
        ASSERT_NEAR(v.player().soundPosition(), v.player().frame() / v.player().frameRate(), 0.1) << "frame " << i;
      }
    }
    EXPECT_TRUE(v.player().reachedEnd());
    // Frames count from zero, so 200 frames end on 199. The cast makes the subtraction signed, to
    // match frame().
    EXPECT_EQ(v.player().frame(), static_cast<std::int64_t>(v.player().frameCount()) - 1);
    ASSERT_NE(v.player().texture(), nullptr);
    v.s.Click("Canvas/VideoView/Back");
    v.Paced(1);
  }
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST(VideoScreenTest, TheListsBackControlLeavesForTheMenu) {
  // A first start on an English device: the menu opens under its consent gate, which asks
  // nothing of the network until the player chooses.
  MemoryKeyValueStore store;
  // The store is declared outside the inner block and so outlives the screen; both global settings
  // are in place before the scene loads.
  PlayerPrefs::Use(store);
  Application::SetLanguageOverride("en");
  {
    // The block destroys the screen before the language override and the preferences are taken
    // down below.
    VideoScreen v;
    // Only errors from the click onwards count, not those of loading the video scene.
    Debug::ClearCapture();
    v.s.Click("Canvas/StartImage/Menu");
    v.s.Frames(1);
    EXPECT_EQ(v.s.scene().name(), "menu");
    v.s.Seconds(0.5f);
    EXPECT_TRUE(v.s.Object("Canvas/Start").activeSelf());
    EXPECT_TRUE(v.s.Object("VontaAds/Canvas/AgeCheck").activeSelf());
    EXPECT_EQ(v.s.scene().Find("Canvas/StartImage"), nullptr) << "the video screen is gone";
    // The message shows the last captured entry; the empty check is needed because back() on an
    // empty container is undefined.
    EXPECT_EQ(Debug::CountErrors(), 0u) << (Debug::Captured().empty() ? "" : Debug::Captured().back().text);
  }
  // Both settings are process-wide, so they are undone here for the tests that run later.
  Application::SetLanguageOverride(std::nullopt);
  PlayerPrefs::Close();
}

}  // namespace
}  // namespace tumble::test
