/*
 * Drives a Game inside the test process with synthetic SDL events and uneven frame times,
 * recording the input to one file and tracing watched values to another. A second, headless Game
 * then replays the recording, and its trace has to equal the first byte for byte. The first Game
 * is finished and destroyed before the second is made, since both use the same data directory and
 * the static Time.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "platform/core/Time.h"
#include "platform/input/SdlEventFeed.h"

namespace tumble {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

SDL_Event Key(SDL_Keycode key, bool down) { return SdlEventFeed::KeyEvent(key, down); }
SDL_Event Motion(int x, int y, int dx, int dy) { return SdlEventFeed::MouseMotionEvent(x, y, dx, dy); }
SDL_Event Button(Uint8 button, bool down, int x, int y) { return SdlEventFeed::MouseButtonEvent(button, down, x, y); }

class AppReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tumble_replay_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Both runs take their options from here, so they have the same data directory and the same
  // columns in the same order; otherwise the traces could not be compared as text.
  CommandLine Options(const std::string& trace) const {
    CommandLine c;
    c.dataDir = (dir / "data").string();
    c.traceFile = (dir / trace).string();
    // SlowMotionButton.slow must stay the last watch: the test looks for ",1" at the end of a row
    // to see that slow motion was on.
    c.watches = {"Player/Root:position.x", "Player/Root:position.z", "Player/Root:velocity.y",
                 "Player/Root/Body/UpperLeftArm/LowerLeftArm/LeftHand:position.y", "Npc1/Root:position.x",
                 "Main Camera:CameraController.currentX", "Player:WobController.balanced", "Game:SlowMotionButton.slow"};
    return c;
  }

  fs::path dir;
};

// What a window's loop does, with a player's uneven frames: walking, turning the camera
// with the mouse, reaching, jumping, clicking the on-screen pause button and Resume,
// slow motion; the recording then replays headless into the same trace.
TEST_F(AppReplayTest, AReplayedRunTracesTheRecordedRunBitForBit) {
  CommandLine record = Options("recorded.csv");
  record.scene = "arena";
  record.recordFile = (dir / "run.json").string();
  {
    Game game(record);
    ASSERT_TRUE(game.Setup());
    for (int frame = 0; frame < 420; ++frame) {
      game.SetScreenSize(1280, 720);
      // W stays down until frame 380, so the other actions happen while the character is walking.
      if (frame == 10) game.HandleDeviceEvent(Key(SDLK_w, true));
      // The mouse goes 3 pixels right per frame while its vertical movement cycles through -1, 0
      // and 1.
      if (frame >= 40 && frame < 120) game.HandleDeviceEvent(Motion(640 + frame, 360, 3, frame % 3 - 1));
      if (frame == 130) game.HandleDeviceEvent(Button(SDL_BUTTON_RIGHT, true, 700, 400));
      if (frame == 170) game.HandleDeviceEvent(Button(SDL_BUTTON_RIGHT, false, 700, 400));
      if (frame == 200) game.HandleDeviceEvent(Key(SDLK_SPACE, true));
      if (frame == 203) game.HandleDeviceEvent(Key(SDLK_SPACE, false));
      // One press switches slow motion on and the release leaves it on: the time scale is still
      // expected to be 0.3 at frame 360, after the pause.
      if (frame == 240) game.HandleDeviceEvent(Key(SDLK_t, true));
      if (frame == 242) game.HandleDeviceEvent(Key(SDLK_t, false));
      // The pause button at the top right, then Resume in the middle of the screen.
      if (frame == 300) game.HandleDeviceEvent(Button(SDL_BUTTON_LEFT, true, 1248, 40));
      if (frame == 302) game.HandleDeviceEvent(Button(SDL_BUTTON_LEFT, false, 1248, 40));
      if (frame == 340) game.HandleDeviceEvent(Button(SDL_BUTTON_LEFT, true, 640, 320));
      if (frame == 342) game.HandleDeviceEvent(Button(SDL_BUTTON_LEFT, false, 640, 320));
      if (frame == 380) game.HandleDeviceEvent(Key(SDLK_w, false));
      // Frames from 7 to 33 ms, as a busy desktop gives them.
      game.StepFrame(0.02f + 0.013f * std::sin(static_cast<float>(frame) * 0.7f));
      // The clicks reached the menu: paused, then back in slow motion.
      if (frame == 320) {
        EXPECT_EQ(Time::timeScale, 0.0f);
      }
      if (frame == 360) {
        EXPECT_FLOAT_EQ(Time::timeScale, 0.3f);
      }
    }
    ASSERT_TRUE(game.Finish());
  }

  // The scene is not set here; the recording is what tells the replay about the run.
  CommandLine replay = Options("replayed.csv");
  replay.headless = true;
  replay.replayFile = record.recordFile;
  { EXPECT_EQ(Game(replay).Run(), 0); }

  const std::string recorded = ReadAll(dir / "recorded.csv");
  const std::string replayed = ReadAll(dir / "replayed.csv");
  // Guards against two nearly empty traces that would compare equal.
  ASSERT_GT(std::count(recorded.begin(), recorded.end(), '\n'), 200);
  // A plain EXPECT_EQ would print both long traces on failure; this reports the first differing
  // byte instead. The four-iterator mismatch also copes with traces of different length.
  EXPECT_TRUE(recorded == replayed) << "the traces part at byte " << std::distance(
      recorded.begin(), std::mismatch(recorded.begin(), recorded.end(), replayed.begin(), replayed.end()).first);
  EXPECT_NE(recorded.find(",1\n"), std::string::npos) << "never in slow motion";
}

}  // namespace
}  // namespace tumble
