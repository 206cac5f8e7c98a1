/*
 * Drives VideoPlayer inside a running scene and checks playback, seeking, looping, address
 * changes, errors and sound. Decoding happens on a worker, so the tests wait for it between frames
 * to make every run repeat exactly. MakePlayer builds the scene and its runner, WaitPrepared opens
 * the address without moving time, and Run steps frames. Tests compare frame(), the player's own
 * count, with Shown(), which reads the number from the picture itself. Sound goes to a silent
 * device that reports how many streams are playing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "support/TestVideoWriter.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SilentAudioDevice.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/media/MediaTypes.h"
#include "platform/media/VideoPlayer.h"
#include "platform/sceneio/SceneLoader.h"
#include "platform/storage/TempFolder.h"
#include "support/Loopback.h"

namespace tumble {
namespace {

// Half the length of a video frame at 30 a second, so two steps move the picture on by one.
constexpr float kFrame = 1.0f / 60.0f;

class MediaPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new TempFolder();
    TestVideoWriter::Write(Path("clip.mp4"), 30);
    TestVideoWriter::Write(Path("long.mp4"), 60);
    TestVideoWriter::Options toned;
    // Three seconds of sound, enough to seek to frame 75 and still have some left to play.
    toned.frames = 90;
    toned.sound = [](double t) { return static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * 440.0 * t)); };
    TestVideoWriter::Write(Path("tone.mp4"), toned);
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  static std::string Path(const std::string& name) { return (folder->path() / name).string(); }

  void SetUp() override {
    Time::Reset();
    RegisterMediaTypes();
    // Errors are counted from zero in each test, whatever earlier ones logged.
    Debug::ClearCapture();
    auto device = std::make_unique<SilentAudioDevice>();
    // The pointer is taken before ownership moves to AudioDevice. It stays good only until
    // TearDown replaces the device.
    silent = device.get();
    AudioDevice::Use(std::move(device));
  }
  void TearDown() override {
    // The scene goes first, so the player is destroyed while the device it plays on still exists.
    runner.reset();
    AudioDevice::Use(nullptr);
  }

  // A player in a scene whose assets folder is the test's folder.
  VideoPlayer* MakePlayer(const std::string& url, bool looping = false) {
    auto scene = std::make_unique<Scene>();
    scene->SetAssetRoot(folder->path().string());
    VideoPlayer* made = scene->CreateGameObject("Screen").AddComponent<VideoPlayer>();
    made->url = url;
    made->isLooping = looping;
    runner = std::make_unique<SceneRunner>(std::move(scene));
    // The scene owns the player and the runner owns the scene. A second MakePlayer replaces the
    // runner, so pointers from the first call are dead after it.
    player = made;
    return made;
  }
  // Frames with the worker given time to finish what it can after each, so the next
  // frame finds its results and playback repeats exactly.
  void Run(int frames, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) {
      runner->Frame(dt);
      // A worker still busy after ten seconds fails the test here instead of hanging it.
      EXPECT_TRUE(player->WaitForWorker(10.0));
    }
  }
  // Until the frames are known, without moving game time.
  bool WaitPrepared() {
    // Waiting lets the worker finish opening, and Prepare then lets the player take up the result.
    // The loop is bounded, so an address that cannot open returns false.
    for (int i = 0; i < 20 && !player->isPrepared(); ++i) {
      player->WaitForWorker(10.0);
      player->Prepare();
    }
    return player->isPrepared();
  }
  // Gives -1 both when there is no picture and when its colour matches no known frame.
  int Shown() const { return player->texture() ? TestVideoWriter::FrameShown(*player->texture()) : -1; }

  static inline TempFolder* folder = nullptr;
  SilentAudioDevice* silent = nullptr;
  std::unique_ptr<SceneRunner> runner;
  VideoPlayer* player = nullptr;
};

TEST_F(MediaPlayerTest, PlaysAtTheVideosRateInGameTime) {
  MakePlayer(Path("clip.mp4"));
  EXPECT_EQ(player->texture(), nullptr);
  EXPECT_EQ(player->frame(), -1);
  player->Play();
  ASSERT_TRUE(WaitPrepared()) << player->error();
  EXPECT_EQ(player->frameCount(), 30u);
  EXPECT_EQ(player->frame(), 0);
  // 30 steps of 1/60 second make 0.5 s, which at 30 frames a second is frame 15.
  Run(30);  // half a second
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->frame(), 15);
  EXPECT_EQ(Shown(), 15);

  player->Pause();
  Run(10);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->frame(), 15);
  player->Play();
  Run(6);
  // Six steps are 0.1 s, or three frames: 15 becomes 18. The ten paused steps must not count.
  EXPECT_EQ(player->frame(), 18);
  EXPECT_EQ(Shown(), 18);

  // A slowed game leaves the video at its own pace, as the sound card keeps to its own.
  Time::timeScale = 0.25f;
  Run(6);
  Time::timeScale = 1.0f;
  // Three frames on from 18, as at full speed. Scaled time would have added only 0.025 s, less
  // than one frame.
  EXPECT_EQ(player->frame(), 21);
}

TEST_F(MediaPlayerTest, SetFrameSeeksExactlyClampsToTheVideoAndPlaysOnFromThere) {
  MakePlayer(Path("clip.mp4"));
  // Asked before the frames are known, the seek waits for them.
  player->SetFrame(20);
  ASSERT_TRUE(WaitPrepared()) << player->error();
  EXPECT_EQ(player->frame(), 20);
  // The player is not playing, so these steps only give the worker time to deliver the picture.
  Run(2);
  EXPECT_EQ(Shown(), 20);
  EXPECT_FALSE(player->isPlaying());

  const struct {
    std::int64_t asked, lands;
  } seeks[] = {{4, 4}, {99, 29}, {29, 29}, {-3, 0}, {13, 13}};
  for (const auto& seek : seeks) {
    player->SetFrame(seek.asked);
    // The frame number takes the clamped target at once, while the picture is checked only after
    // the worker has run.
    EXPECT_EQ(player->frame(), seek.lands) << seek.asked;
    Run(2);
    EXPECT_EQ(Shown(), seek.lands) << seek.asked;
  }

  player->SetFrame(20);
  // A step of zero length lets the seek finish without moving playback, so the count below starts
  // at exactly 20.
  Run(1, 0.0f);
  player->Play();
  Run(3, 1.0f / 30.0f);
  EXPECT_EQ(player->frame(), 23);
  EXPECT_EQ(Shown(), 23);
}

TEST_F(MediaPlayerTest, TheEndStopsOnTheLastFrameUnlessLooping) {
  MakePlayer(Path("clip.mp4"));
  ASSERT_TRUE(WaitPrepared());
  player->SetFrame(25);
  Run(1, 0.0f);
  player->Play();
  // Twenty steps of one video frame each run well past frame 29, so playback has to stop there by
  // itself.
  Run(20, 1.0f / 30.0f);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(player->reachedEnd());
  EXPECT_EQ(player->frame(), 29);
  EXPECT_EQ(Shown(), 29);
  // Play at the end starts over instead of staying on the last frame; two steps later the video is
  // at frame 2.
  player->Play();  // again from the start
  EXPECT_FALSE(player->reachedEnd());
  Run(2, 1.0f / 30.0f);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->frame(), 2);

  MakePlayer(Path("clip.mp4"), true);
  ASSERT_TRUE(WaitPrepared());
  player->SetFrame(25);
  Run(1, 0.0f);
  player->Play();
  Run(10, 1.0f / 30.0f);  // 25 + 10 wraps to 5
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->frame(), 5);
  EXPECT_EQ(Shown(), 5);
  // The clip has 30 frames, so 60 steps of one frame each must come back to the same place.
  Run(60, 1.0f / 30.0f);  // two more whole passes
  EXPECT_EQ(player->frame(), 5);
  EXPECT_FALSE(player->reachedEnd());

  // Unlike Pause, Stop also goes back to the first frame.
  player->Stop();
  Run(2);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->frame(), 0);
  EXPECT_EQ(Shown(), 0);
}

TEST_F(MediaPlayerTest, ANewAddressReadsNoFramesUntilItsOwnAreKnown) {
  MakePlayer(Path("clip.mp4"));
  player->Play();
  ASSERT_TRUE(WaitPrepared());
  Run(10);
  ASSERT_EQ(player->frameCount(), 30u);

  player->url = Path("long.mp4");
  // At once, before the player has even seen the change.
  EXPECT_EQ(player->frameCount(), 0u);
  EXPECT_EQ(player->frame(), -1);
  EXPECT_EQ(player->texture(), nullptr);
  EXPECT_FALSE(player->isPrepared());
  ASSERT_TRUE(WaitPrepared());
  EXPECT_EQ(player->frameCount(), 60u);
  EXPECT_EQ(player->frame(), 0);
}

TEST_F(MediaPlayerTest, AnAddressThatDoesNotOpenLogsOneLineNamingItAndWhy) {
  const std::string missing = Path("missing.mp4");
  MakePlayer(missing);
  player->Play();
  player->SetFrame(3);
  Run(5);
  // A second Play on the same failed address must not log again; one error is expected for the
  // whole run.
  player->Play();
  Run(5);
  EXPECT_FALSE(player->isPrepared());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->texture(), nullptr);
  EXPECT_EQ(player->frameCount(), 0u);
  EXPECT_EQ(player->frame(), -1);
  EXPECT_NE(player->error().find(missing), std::string::npos);
  ASSERT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains(missing));
  EXPECT_TRUE(Debug::Contains("No such file"));

  // A working address replaces the failed one and clears its error.
  player->url = Path("clip.mp4");
  player->Play();
  EXPECT_TRUE(WaitPrepared());
  EXPECT_TRUE(player->error().empty());
  // Still the one error from the missing file; opening the good clip adds none.
  EXPECT_EQ(Debug::CountErrors(), 1u);
}

TEST_F(MediaPlayerTest, RelativeAddressesOpenInsideTheAssetsFolderNotTheWorkingFolder) {
  // The working folder holds a different clip under the same name.
  TempFolder elsewhere;
  TestVideoWriter::Write((elsewhere.path() / "long.mp4").string(), 60);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  MakePlayer("long.mp4");
  ASSERT_TRUE(WaitPrepared()) << player->error();
  EXPECT_EQ(player->frameCount(), 60u);
  // Only the test's folder has a file of this name, so it opens only if the path is taken from the
  // assets folder.
  player->url = "clip.mp4";
  ASSERT_TRUE(WaitPrepared()) << player->error();
  EXPECT_EQ(player->frameCount(), 30u);
  player->url = "file://" + Path("long.mp4");
  EXPECT_TRUE(WaitPrepared()) << player->error();
  std::filesystem::current_path(before);

  // A scene built in code has no assets folder to look in.
  auto scene = std::make_unique<Scene>();
  VideoPlayer* bare = scene->CreateGameObject("Bare").AddComponent<VideoPlayer>();
  bare->url = "clip.mp4";
  runner = std::make_unique<SceneRunner>(std::move(scene));
  // WaitPrepared works on this member, so it must point at the new player; the old one went with
  // its runner.
  player = bare;
  // Clears what the earlier addresses logged, so the message found below belongs to this player.
  Debug::ClearCapture();
  EXPECT_FALSE(WaitPrepared());
  EXPECT_TRUE(Debug::Contains("needs the scene's assets folder"));
}

TEST_F(MediaPlayerTest, ASilentServerHoldsNoFrameUpAndALoopbackServerPlays) {
  test::SilentListener silentServer;
  MakePlayer(silentServer.Url("/clip.mp4"));
  player->Play();
  // The open waits on the worker; frames and game time go on meanwhile.
  for (int i = 0; i < 30; ++i) runner->Frame(kFrame);
  // The loop above steps the runner directly, because Run would wait for the worker, which is
  // stuck on the silent server. 30 steps of 1/60 second give the 0.5 s checked next.
  EXPECT_EQ(Time::frameCount, 30);
  EXPECT_NEAR(Time::time, 0.5, 1e-6);
  EXPECT_EQ(player->frameCount(), 0u);
  // A server that has not answered yet is not a failure, so nothing is logged.
  EXPECT_EQ(Debug::CountErrors(), 0u);
  // Leaving the scene interrupts the open rather than waiting out its timeout.
  runner.reset();

  test::LoopbackServer server;
  ASSERT_TRUE(server.server.set_mount_point("/videos", folder->path().string()));
  server.Start();
  MakePlayer(server.Url("/videos/clip.mp4"));
  player->Play();
  ASSERT_TRUE(WaitPrepared()) << player->error();
  EXPECT_EQ(player->frameCount(), 30u);
  Run(12);
  // Twelve steps are 0.2 s, which is six video frames.
  EXPECT_EQ(Shown(), 6);
  player->SetFrame(27);  // a seek over http
  Run(2, 0.0f);
  EXPECT_EQ(Shown(), 27);
}

TEST_F(MediaPlayerTest, ADeadServerLogsItsAddressAndReasonOnce) {
  // Nothing listens on this port, so the connection is turned down at once instead of waiting for
  // a timeout.
  const std::string dead = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/clip.mp4";
  MakePlayer(dead);
  player->Play();
  Run(10);
  EXPECT_EQ(player->frameCount(), 0u);
  ASSERT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains(dead));
  EXPECT_TRUE(Debug::Contains("Connection refused"));
  // Further frames with the same dead address must not repeat the error.
  Run(30);
  EXPECT_EQ(Debug::CountErrors(), 1u);
}

TEST_F(MediaPlayerTest, SoundPlaysOnTheDeviceInStepWithThePicture) {
  MakePlayer(Path("tone.mp4"));
  player->Play();
  ASSERT_TRUE(WaitPrepared()) << player->error();
  ASSERT_TRUE(player->hasSound());
  EXPECT_EQ(silent->playingCount(), 1);
  // The picture's time in seconds, for comparing with the sound: frame 30 at 30 a second is 1.0.
  const auto clockSeconds = [&] { return static_cast<double>(player->frame()) / player->frameRate(); };
  Run(60);  // one second
  EXPECT_NEAR(player->soundPosition(), clockSeconds(), VideoPlayer::kSoundDriftSeconds);
  // Agreement alone would also hold if both stood still at zero, so the sound must really have
  // moved on.
  EXPECT_GT(player->soundPosition(), 0.9);

  // A seek takes the sound with it, and a pause holds it.
  player->SetFrame(75);
  Run(3);
  EXPECT_NEAR(player->soundPosition(), clockSeconds(), VideoPlayer::kSoundDriftSeconds);
  // Frame 75 lies at 2.5 s. Only about one second has been played, so the sound can be here only
  // if the seek moved it.
  EXPECT_GT(player->soundPosition(), 2.4);
  player->Pause();
  // Read after Pause, so any later movement shows that the sound went on playing.
  const double paused = player->soundPosition();
  Run(20);
  EXPECT_DOUBLE_EQ(player->soundPosition(), paused);

  // A clip without sound opens no stream.
  player->url = Path("clip.mp4");
  ASSERT_TRUE(WaitPrepared());
  EXPECT_FALSE(player->hasSound());
  // The stream of the earlier clip must be gone as well, not merely silent.
  EXPECT_EQ(silent->playingCount(), 0);
}

TEST_F(MediaPlayerTest, SceneDataChoosesWhenPlaybackStarts) {
  SceneLoader loader(folder->path().string());
  const std::string text = R"({"objects": [
    {"name": "OnEnable", "active": false, "components": [{"type": "VideoPlayer", "url": "clip.mp4", "playOnAwake": true}]},
    {"name": "OnAddress", "components": [{"type": "VideoPlayer", "url": "clip.mp4", "playOnUrlChange": true, "isLooping": true}]},
    {"name": "Neither", "components": [{"type": "VideoPlayer", "url": "clip.mp4"}]}]})";
  runner = std::make_unique<SceneRunner>(loader.LoadText(text, "scene.json"));
  auto* onEnable = runner->scene().Find("OnEnable")->GetComponent<VideoPlayer>();
  auto* onAddress = runner->scene().Find("OnAddress")->GetComponent<VideoPlayer>();
  auto* neither = runner->scene().Find("Neither")->GetComponent<VideoPlayer>();
  ASSERT_NE(onEnable, nullptr);
  EXPECT_TRUE(onAddress->isLooping);
  player = onAddress;
  // Waits for all three workers and then runs one frame, so that frame can pick up what they
  // finished. Run would wait for only one player.
  const auto settle = [&] {
    for (VideoPlayer* p : {onEnable, onAddress, neither}) p->WaitForWorker(10.0);
    runner->Frame(kFrame);
  };
  // Several rounds, because opening, preparing and starting need not all fall in one frame.
  for (int i = 0; i < 3; ++i) settle();

  // An address taken up starts only the player set to play on it; the other opens paused.
  EXPECT_TRUE(onAddress->isPlaying());
  EXPECT_TRUE(neither->isPrepared());
  EXPECT_FALSE(neither->isPlaying());
  // Its object is inactive, so its address has not been opened although it is set.
  EXPECT_FALSE(onEnable->isPrepared());

  // Becoming active starts the other, every time.
  runner->scene().Find("OnEnable")->SetActive(true);
  for (int i = 0; i < 3; ++i) settle();
  EXPECT_TRUE(onEnable->isPlaying());
  runner->scene().Find("OnEnable")->SetActive(false);
  // Checked with no frame in between: turning the object off stops playback at once, and turning
  // it on again starts it at once.
  EXPECT_FALSE(onEnable->isPlaying());
  runner->scene().Find("OnEnable")->SetActive(true);
  EXPECT_TRUE(onEnable->isPlaying());

  // Paused first, so that playing again below can only come from the change of address.
  onAddress->Pause();
  onAddress->url = "long.mp4";
  for (int i = 0; i < 3; ++i) settle();
  EXPECT_TRUE(onAddress->isPlaying());
  EXPECT_EQ(onAddress->frameCount(), 60u);
}

}  // namespace
}  // namespace tumble
