/*
 * Checks that a recording of SDL events and frame lengths survives being saved and loaded, and
 * that malformed files are refused with a useful message. The round trip adds events to a
 * recording, closes each frame with EndFrame, saves it, loads it into a second object and turns
 * the stored events back into SDL events for comparison. The fixture gives the tests a temporary
 * directory for their files and deletes it afterwards.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/input/InputRecording.h"
#include "platform/input/SdlEventFeed.h"

namespace tumble {
namespace {

namespace fs = std::filesystem;

class InputRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory,
    // which matters because TearDown deletes all of it.
    dir = fs::temp_directory_path() / ("tumble_recording_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) const {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is returned. Opening also truncates, so one name can be reused for case after case.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }

  fs::path dir;
};

TEST_F(InputRecordingTest, EveryEventAndFrameLengthReadsBackAsItWasWritten) {
  InputRecording r;
  r.scene = "arena";
  // Larger than 2147483647, the signed 32-bit maximum, so a seed squeezed through a signed int
  // would not come back the same.
  r.seed = 4000000000u;
  r.touch = true;
  SDL_Event finger{};
  finger.type = SDL_FINGERMOTION;
  finger.tfinger.touchId = 7;
  finger.tfinger.fingerId = 3;
  finger.tfinger.x = 0.123456789f;
  finger.tfinger.y = 1.0f / 3.0f;
  SDL_Event resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  resized.window.data1 = 800;
  resized.window.data2 = 600;
  SDL_Event ignored{};
  ignored.type = SDL_TEXTINPUT;
  r.Add(SdlEventFeed::KeyEvent(SDLK_w, true, true));
  // SDL_TOUCH_MOUSEID marks mouse events that SDL makes from touches. It is the largest 32-bit
  // unsigned value, so the device id must be stored without loss.
  r.Add(SdlEventFeed::MouseMotionEvent(640, 360, -3, 2, SDL_TOUCH_MOUSEID));
  r.Add(ignored);
  // EndFrame closes the frame that holds the events added since the previous call. The button,
  // finger and resize events that follow go into frame 1, and frame 2 gets none.
  r.EndFrame(1.0f / 60.0f, 1280, 720);
  r.Add(SdlEventFeed::MouseButtonEvent(SDL_BUTTON_RIGHT, false, 10, 20));
  r.Add(finger);
  r.Add(resized);
  r.EndFrame(0.0071234567f, 1280, 720);
  r.EndFrame(0.25f, 800, 600);
  const std::string path = (dir / "r.json").string();
  r.Save(path);

  const InputRecording back = InputRecording::Load(path);
  EXPECT_EQ(back.scene, "arena");
  EXPECT_EQ(back.seed, 4000000000u);
  EXPECT_TRUE(back.touch);
  ASSERT_EQ(back.frames.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Compares the bytes, not nearly equal values, so the saved text must carry enough digits to
    // rebuild the same float. A replay that steps by slightly different lengths could drift from
    // the recorded run.
    EXPECT_EQ(std::memcmp(&back.frames[i].dt, &r.frames[i].dt, sizeof(float)), 0) << "frame " << i;
    ASSERT_EQ(back.frames[i].events.size(), r.frames[i].events.size()) << "frame " << i;
  }
  // The screen size is kept where it changed.
  EXPECT_EQ(back.frames[0].screen, (std::pair<int, int>{1280, 720}));
  // Frame 1 holds a resize event to 800 x 600, yet its EndFrame was still given 1280 x 720. The
  // stored size follows the EndFrame arguments, so nothing changed until frame 2.
  EXPECT_FALSE(back.frames[1].screen);
  EXPECT_EQ(back.frames[2].screen, (std::pair<int, int>{800, 600}));

  const SDL_Event key = InputRecording::ToSdl(back.frames[0].events[0]);
  EXPECT_EQ(key.type, SDL_KEYDOWN);
  EXPECT_EQ(key.key.keysym.sym, SDLK_w);
  EXPECT_EQ(key.key.repeat, 1);
  const SDL_Event motion = InputRecording::ToSdl(back.frames[0].events[1]);
  EXPECT_EQ(motion.motion.which, SDL_TOUCH_MOUSEID);
  EXPECT_EQ(motion.motion.xrel, -3);
  EXPECT_EQ(motion.motion.yrel, 2);
  const SDL_Event button = InputRecording::ToSdl(back.frames[1].events[0]);
  EXPECT_EQ(button.type, SDL_MOUSEBUTTONUP);
  EXPECT_EQ(button.button.button, SDL_BUTTON_RIGHT);
  EXPECT_EQ(button.button.y, 20);
  const SDL_Event f = InputRecording::ToSdl(back.frames[1].events[1]);
  EXPECT_EQ(f.type, SDL_FINGERMOTION);
  EXPECT_EQ(f.tfinger.fingerId, 3);
  EXPECT_EQ(f.tfinger.x, finger.tfinger.x);
  EXPECT_EQ(f.tfinger.y, finger.tfinger.y);
  const SDL_Event w = InputRecording::ToSdl(back.frames[1].events[2]);
  EXPECT_EQ(w.window.event, SDL_WINDOWEVENT_SIZE_CHANGED);
  EXPECT_EQ(w.window.data2, 600);
}

TEST_F(InputRecordingTest, ABrokenFileFailsWholeNamingWhereAndWhat) {
  // Leaves the outer object open after "frames", so the text appended to it has to supply the
  // value and the closing brace, as "{}}" does with an empty object.
  const std::string head = R"({"format": 1, "scene": "arena", "seed": 1, "frames": )";
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"[1, 2]", "/: expected a recording object"},
      {R"({"format": 2, "scene": "arena", "seed": 1, "frames": []})", "/format: expected 1"},
      {R"({"format": 1, "seed": 1, "frames": []})", "/scene: expected a value here"},
      {R"({"format": 1, "scene": "arena", "seed": -1, "frames": []})", "/seed: expected a seed"},
      {head + "{}}", "/frames: expected an array of frames"},
      {head + R"([{"dt": 0}])}", "/frames/0/dt: expected a frame length"},
      {head + R"([{"dt": 0.01}, {"dt": "fast"}])}", "/frames/1/dt: expected a finite number"},
      {head + R"([{"dt": 0.01, "events": [{"key": 119}]}])}", "/frames/0/events/0/down: expected a value here"},
      {head + R"([{"dt": 0.01, "events": [{"motion": [1, 2, 3]}]}])}", "/events/0/motion: expected an array of 4 numbers"},
      {head + R"([{"dt": 0.01, "events": [{"finger": "tap", "touch": 1, "id": 1, "at": [0, 0]}]}])}",
       "/events/0/finger: expected \"down\", \"move\" or \"up\""},
      {head + R"([{"dt": 0.01, "events": [{"joystick": 1}]}])}", "expected one of \"key\", \"motion\""},
      {head + R"([{"dt": 0.01}])", "r.json:1:"},
  };
  for (const Case& c : cases) {
    const std::string path = Write("r.json", c.text);
    try {
      InputRecording::Load(path);
      // ADD_FAILURE records the failure without leaving the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "loaded: " << c.text;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("r.json"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tumble
