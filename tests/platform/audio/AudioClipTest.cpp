/*
 * Checks how a sound file becomes an AudioClip, read directly with Load or reached through scene
 * data with FromSceneData. The fixture sets up a throwaway folder for generated files, and its
 * FromScene helper builds a new LoadContext for each lookup over the one scene. The tests cover
 * lengths, the game's real sounds, the sharing of a loaded clip and the error text for bad input.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/core/Scene.h"
#include "platform/reflect/FieldError.h"
#include "platform/reflect/LoadContext.h"
#include "platform/audio/WavFile.h"

namespace tumble {
namespace {

namespace fs = std::filesystem;

class AudioClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folder. Tests
    // within one process reuse the name, which works because TearDown deletes the whole tree.
    root = fs::temp_directory_path() / ("tumble_audioclip_" + std::to_string(::getpid()));
    fs::create_directories(root / "sounds");
  }
  void TearDown() override { fs::remove_all(root); }

  std::shared_ptr<AudioClip> FromScene(const nlohmann::json& data, const std::string& assets) {
    LoadContext ctx(scene, assets);
    return AudioClip::FromSceneData(data, ctx);
  }

  fs::path root;
  Scene scene;
};

TEST_F(AudioClipTest, LengthComesFromSampleCountAndRateInEveryFormat) {
  struct Case {
    int rate;
    int channels;
    int bits;
    long frames;
    float seconds;
  };
  // Stereo and 8-bit files catch a length computed from bytes rather than frames.
  const Case cases[] = {{22050, 1, 16, 11025, 0.5f}, {44100, 2, 16, 4410, 0.1f}, {8000, 1, 8, 2000, 0.25f},
                        {48000, 2, 8, 72000, 1.5f}};
  for (const Case& c : cases) {
    const std::string path = (root / "sounds/shape.wav").string();
    wav::Write(path, c.rate, c.channels, c.bits, c.frames);
    const auto clip = AudioClip::Load(path, "sounds/shape.wav");
    // In the last case 72000 frames at 48000 Hz give 1.5 s, while its 144000 data bytes divided by
    // the rate would give 3 s.
    EXPECT_NEAR(clip->length(), c.seconds, 1e-6f) << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bit";
    EXPECT_EQ(clip->sampleFrames(), c.frames);
    EXPECT_EQ(clip->channels(), c.channels);
  }
}

TEST_F(AudioClipTest, TheGamesSoundsDecodeWithTheirLengths) {
  struct Case {
    const char* name;
    float shortest;
    float longest;
  };
  const Case cases[] = {{"sounds/hit1.wav", 0.3f, 0.4f},     {"sounds/hit2.wav", 0.3f, 0.4f},
                        {"sounds/impact1.wav", 0.15f, 0.25f}, {"sounds/impact2.wav", 0.15f, 0.25f},
                        {"sounds/impact3.wav", 0.15f, 0.25f}, {"sounds/step.wav", 0.05f, 0.2f}};
  for (const Case& c : cases) {
    const auto clip = FromScene(c.name, TUMBLE_SOURCE_DIR "/assets");
    EXPECT_GE(clip->length(), c.shortest) << c.name;
    EXPECT_LE(clip->length(), c.longest) << c.name;
    EXPECT_EQ(clip->channels(), 1) << c.name;
    EXPECT_EQ(clip->SceneDataName(), c.name);
  }
}

TEST_F(AudioClipTest, OneFileLoadsOnceWhileHeld) {
  wav::Write((root / "sounds/a.wav").string(), 22050, 1, 16, 100);
  // Stays in scope to the end of the test, since sharing is checked only for a clip that somebody
  // still holds.
  const auto first = FromScene("sounds/a.wav", root.string());
  // Breaking the file proves the second lookup does not read it again.
  std::ofstream(root / "sounds/a.wav") << "garbage";
  const auto second = FromScene("sounds/a.wav", root.string());
  EXPECT_EQ(first.get(), second.get());
}

TEST_F(AudioClipTest, BadFilesAndPathsGiveAnErrorNamingThem) {
  std::ofstream(root / "sounds/text.wav") << "this is not a sound";
  {
    // A RIFF header whose data never comes.
    std::ofstream cut(root / "sounds/cut.wav", std::ios::binary);
    // The length is passed explicitly because the size field contains zero bytes, which would end
    // a C string early. Leaving the enclosing block closes the stream, so the 16 bytes are written
    // out before the cases run.
    cut.write("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
  }
  std::ofstream(root / "sounds/empty.wav");
  struct Case {
    nlohmann::json data;
    const char* expected;
  };
  const Case cases[] = {
      {"sounds/missing.wav", "sounds/missing.wav"},
      {"sounds/text.wav", "expected a WAV sound in sounds/text.wav"},
      {"sounds/cut.wav", "expected a WAV sound in sounds/cut.wav"},
      {"sounds/empty.wav", "expected a WAV sound in sounds/empty.wav"},
      {"sounds", "expected a sound file at sounds"},
      {"../x.wav", "'..'"},
      {"/tmp/x.wav", "absolute path"},
      {42, "expected a sound file path"},
  };
  for (const Case& c : cases) {
    try {
      FromScene(c.data, root.string());
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run, while an exception of another type would escape the handler and fail the test.
      ADD_FAILURE() << c.data.dump() << " loaded";
    } catch (const FieldError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tumble
