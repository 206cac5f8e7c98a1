#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestVideoWriter.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/media/MediaTypes.h"
#include "platform/media/VideoPlayer.h"
#include "platform/sceneio/SceneLoader.h"
#include "platform/storage/TempFolder.h"

namespace tumble {
namespace {

class MediaPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new TempFolder();
    video = (folder->path() / "clip.mp4").string();
    TestVideoWriter::Write(video, 30);
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  void SetUp() override {
    Time::Reset();
    RegisterMediaTypes();
    Debug::ClearCapture();
  }

  VideoPlayer* MakePlayer(const std::string& url, bool looping = false) {
    auto scene = std::make_unique<Scene>();
    GameObject& screen = scene->CreateGameObject("Screen");
    VideoPlayer* player = screen.AddComponent<VideoPlayer>();
    player->url = url;
    player->isLooping = looping;
    runner = std::make_unique<SceneRunner>(std::move(scene));
    return player;
  }
  void Run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) runner->Frame(dt);
  }
  static int Shown(const VideoPlayer& player) {
    return player.texture() ? TestVideoWriter::FrameShown(*player.texture()) : -1;
  }

  static inline TempFolder* folder = nullptr;
  static inline std::string video;
  std::unique_ptr<SceneRunner> runner;
};

TEST_F(MediaPlayerTest, PlaysAtTheVideosRateInGameTime) {
  VideoPlayer* player = MakePlayer(video);
  EXPECT_FALSE(player->isPrepared());
  EXPECT_EQ(player->texture(), nullptr);
  player->Play();
  ASSERT_TRUE(player->isPrepared()) << player->error();
  EXPECT_EQ(player->frameCount(), 30);
  EXPECT_EQ(Shown(*player), 0);
  Run(30, 1.0f / 60.0f);  // half a second
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->frame(), 15, 1);
  EXPECT_EQ(Shown(*player), player->frame());

  player->Pause();
  const long paused = player->frame();
  Run(10, 1.0f / 60.0f);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->frame(), paused);
  player->Play();
  Run(6, 1.0f / 60.0f);
  EXPECT_NEAR(player->frame(), paused + 3, 1);
}

TEST_F(MediaPlayerTest, SetFrameShowsThatExactFrameAndPlayingGoesOnFromIt) {
  VideoPlayer* player = MakePlayer(video);
  player->SetFrame(20);
  EXPECT_EQ(player->frame(), 20);
  EXPECT_EQ(Shown(*player), 20);
  EXPECT_FALSE(player->isPlaying());
  player->SetFrame(4);
  EXPECT_EQ(Shown(*player), 4);
  player->SetFrame(99);
  EXPECT_EQ(player->frame(), 29);
  player->SetFrame(-3);
  EXPECT_EQ(player->frame(), 0);

  player->SetFrame(20);
  player->Play();
  Run(3, 1.0f / 30.0f);
  EXPECT_EQ(player->frame(), 23);
  EXPECT_EQ(Shown(*player), 23);
}

TEST_F(MediaPlayerTest, ReachingTheEndStopsOnTheLastFrameUnlessLooping) {
  VideoPlayer* once = MakePlayer(video);
  once->SetFrame(25);
  once->Play();
  Run(20, 1.0f / 30.0f);
  EXPECT_FALSE(once->isPlaying());
  EXPECT_EQ(once->frame(), 29);
  EXPECT_EQ(Shown(*once), 29);
  once->Play();  // again from the start
  Run(2, 1.0f / 30.0f);
  EXPECT_TRUE(once->isPlaying());
  EXPECT_EQ(once->frame(), 2);

  VideoPlayer* looping = MakePlayer(video, true);
  looping->SetFrame(25);
  looping->Play();
  Run(10, 1.0f / 30.0f);  // 25 + 10 wraps to 5
  EXPECT_TRUE(looping->isPlaying());
  EXPECT_EQ(looping->frame(), 5);
  EXPECT_EQ(Shown(*looping), 5);
  Run(60, 1.0f / 30.0f);  // two more whole passes
  EXPECT_EQ(looping->frame(), 5);

  looping->Stop();
  EXPECT_FALSE(looping->isPlaying());
  EXPECT_EQ(looping->frame(), 0);
  EXPECT_EQ(Shown(*looping), 0);
}

TEST_F(MediaPlayerTest, AnAddressThatDoesNotOpenLeavesAnErrorAndOneLogLine) {
  const std::string missing = (folder->path() / "missing.mp4").string();
  VideoPlayer* player = MakePlayer(missing);
  player->Play();
  player->SetFrame(3);
  player->Play();
  Run(5, 1.0f / 60.0f);
  EXPECT_FALSE(player->isPrepared());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->texture(), nullptr);
  EXPECT_EQ(player->frameCount(), 0);
  EXPECT_EQ(player->frame(), -1);
  EXPECT_NE(player->error().find(missing), std::string::npos);
  EXPECT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains(missing));

  // A working address replaces the failed one and clears its error.
  player->url = video;
  player->Play();
  EXPECT_TRUE(player->isPrepared());
  EXPECT_TRUE(player->error().empty());
  EXPECT_EQ(Debug::CountErrors(), 1u);
}

TEST_F(MediaPlayerTest, SceneDataSetsTheFieldsAndPlayOnAwakeStarts) {
  SceneLoader loader(TUMBLE_SOURCE_DIR "/assets");
  const std::string text = R"({"objects": [{"name": "Screen", "components": [{"type": "VideoPlayer", "url": ")" +
                           video + R"(", "playOnAwake": true, "isLooping": true}]}]})";
  runner = std::make_unique<SceneRunner>(loader.LoadText(text, "scene.json"));
  Run(1, 1.0f / 30.0f);
  VideoPlayer* player = runner->scene().Find("Screen")->GetComponent<VideoPlayer>();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->url, video);
  EXPECT_TRUE(player->isLooping);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_TRUE(player->isPrepared()) << player->error();
}

}  // namespace
}  // namespace tumble
