/*
 * Checks VideoDecoder against clips encoded on the spot: frame order, exact seeks, refused input,
 * reopening and the timing of sound. The decoder's own frame number is compared with the number
 * FrameShown reads from the picture's colour, so a wrong picture under a right number still fails.
 * The parameterised tests run once for each container, on clips written once for the suite. Sound
 * is gathered by calling TakeSound after opening and after each decoded frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>

#include "support/TestVideoWriter.h"
#include "platform/media/VideoDecoder.h"
#include "platform/storage/TempFolder.h"

namespace tumble {
namespace {

class MediaDecoderTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Both clips are encoded once and then only read, so the tests of the suite can share them.
  static void SetUpTestSuite() {
    folder = new TempFolder();
    TestVideoWriter::Write(Path(".mp4"), 30);
    TestVideoWriter::Write(Path(".avi"), 30);
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  // Needs the folder, so it may only be called between the suite's set-up and tear-down.
  static std::string Path(const std::string& extension) { return (folder->path() / ("clip" + extension)).string(); }

  static inline TempFolder* folder = nullptr;
};

TEST_P(MediaDecoderTest, OpensAndDecodesEveryFrameInOrder) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Path(GetParam()))) << decoder.error();
  EXPECT_EQ(decoder.frameCount(), 30);
  EXPECT_DOUBLE_EQ(decoder.frameRate(), 30.0);
  EXPECT_EQ(decoder.width(), 64);
  EXPECT_EQ(decoder.height(), 48);
  for (int expected = 0; expected < 30; ++expected) {
    // Open already leaves frame 0 decoded. NextFrame is therefore called 29 times for 30 frames,
    // and the call after the loop must fail.
    if (expected > 0) {
      ASSERT_TRUE(decoder.NextFrame()) << "frame " << expected;
    }
    EXPECT_EQ(decoder.frame(), expected);
    EXPECT_EQ(TestVideoWriter::FrameShown(decoder.image()), expected);
  }
  EXPECT_FALSE(decoder.NextFrame());
}

TEST_P(MediaDecoderTest, SeekLandsOnTheExactFrameInEitherDirection) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Path(GetParam()))) << decoder.error();
  // Mid-GOP targets (key frames are every 10), back across key frames, short hops on, the ends.
  for (long target : {20L, 5L, 29L, 0L, 13L, 14L, 27L, 3L, 29L}) {
    // Going from 20 back to 5, for example, means returning to the key frame at 0 and decoding
    // forward from there; 13 to 14 is a single step.
    ASSERT_TRUE(decoder.Seek(target)) << target << ": " << decoder.error();
    EXPECT_EQ(decoder.frame(), target);
    EXPECT_EQ(TestVideoWriter::FrameShown(decoder.image()), target);
  }
  // Past the end shows the last frame; decoding carries on from wherever the seek landed.
  ASSERT_TRUE(decoder.Seek(500));
  EXPECT_EQ(decoder.frame(), 29);
  ASSERT_TRUE(decoder.Seek(10));
  ASSERT_TRUE(decoder.NextFrame());
  EXPECT_EQ(TestVideoWriter::FrameShown(decoder.image()), 11);
}

// Test names may hold only letters, digits and underscores, so the dot is cut off: \".mp4\"
// becomes \"mp4\".
INSTANTIATE_TEST_SUITE_P(Containers, MediaDecoderTest, ::testing::Values(".mp4", ".avi"),
                         [](const auto& info) { return info.param.substr(1); });

TEST(MediaDecoderAddressTest, AFileUrlOpensLikeItsPath) {
  TempFolder folder;
  const std::string path = (folder.path() / "clip.mp4").string();
  TestVideoWriter::Write(path, 5);
  VideoDecoder decoder;
  EXPECT_TRUE(decoder.Open("file:" + path)) << decoder.error();
  EXPECT_EQ(decoder.frameCount(), 5);
}

TEST(MediaDecoderAddressTest, BadInputFailsWithAnErrorNamingTheAddress) {
  TempFolder folder;
  const std::string text = (folder.path() / "notes.mp4").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // decoder looks at it.
  std::ofstream(text) << "this is not a video, only some text\n";
  const std::string empty = (folder.path() / "empty.mp4").string();
  // The braces matter: with round brackets this would declare a variable called empty instead of
  // creating a file.
  std::ofstream{empty};
  const std::string video = (folder.path() / "real.mp4").string();
  TestVideoWriter::Write(video, 5);
  // The first half of a real file: the header's index points at data that is not there.
  const std::string cut = (folder.path() / "cut.mp4").string();
  {
    std::ifstream in(video, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first 200 bytes are kept, so the file begins like a real one and then stops.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 200);
  }
  // A sound file is valid media but has no picture to decode, so it must be refused too.
  const std::string sound = TUMBLE_SOURCE_DIR "/assets/sounds/hit1.wav";

  // The concat and subfile addresses wrap a good video, so their failure shows that the form of
  // the address is refused, not the data behind it.
  for (const std::string& address : {(folder.path() / "missing.mp4").string(), text, empty, cut, sound,
                                     std::string("concat:") + video + "|" + video, std::string("pipe:0"),
                                     std::string("subfile,,start,0,end,0,,:") + video, std::string("data:,abc"),
                                     std::string("")}) {
    SCOPED_TRACE(address);
    VideoDecoder decoder;
    EXPECT_FALSE(decoder.Open(address));
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_NE(decoder.error().find("'" + address + "'"), std::string::npos) << decoder.error();
    // After a failed open the decoder must still answer calls, with failure and a count of 0.
    EXPECT_FALSE(decoder.NextFrame());
    EXPECT_FALSE(decoder.Seek(3));
    EXPECT_EQ(decoder.frameCount(), 0);
  }
}

TEST(MediaDecoderAddressTest, ReopeningReplacesTheFirstVideo) {
  TempFolder folder;
  const std::string longer = (folder.path() / "a.mp4").string();
  const std::string shorter = (folder.path() / "b.avi").string();
  TestVideoWriter::Write(longer, 30);
  TestVideoWriter::Write(shorter, 8);
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(longer));
  // Moving away from the start first shows that the next Open resets the position as well as the
  // length.
  ASSERT_TRUE(decoder.Seek(20));
  ASSERT_TRUE(decoder.Open(shorter));
  EXPECT_EQ(decoder.frameCount(), 8);
  EXPECT_EQ(decoder.frame(), 0);
  EXPECT_FALSE(decoder.Open(longer + ".gone"));
  // A failed Open leaves nothing open; the decoder does not fall back to the video it had.
  EXPECT_FALSE(decoder.isOpen());
}

// Silence for half a second, then a loud tone: where it starts shows whether the sound's
// times line up with the frames.
TEST(MediaDecoderSoundTest, SoundComesAtTheDeviceRateInStepWithTheFrames) {
  TempFolder folder;
  const std::string path = (folder.path() / "onset.mp4").string();
  TestVideoWriter::Options options;
  options.frames = 30;
  options.sound = [](double t) { return t < 0.5 ? 0.0f : static_cast<float>(0.8 * std::sin(2.0 * 3.14159265 * 500.0 * t)); };
  TestVideoWriter::Write(path, options);

  // Returns the time of the first loud sample, or -1 if there is none. In a chunk starting at 0.49
  // s, mono sample 220 at 22050 Hz gives about 0.5 s. The tone peaks near 26000, so a threshold of
  // 8000 is crossed almost at once.
  const auto onset = [](const std::deque<AudioChunk>& chunks, int rate, int channels) {
    for (const AudioChunk& chunk : chunks) {
      for (size_t i = 0; i < chunk.samples.size(); i += static_cast<size_t>(channels)) {
        if (std::abs(chunk.samples[i]) > 8000) return chunk.start + static_cast<double>(i / static_cast<size_t>(channels)) / rate;
      }
    }
    return -1.0;
  };
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(path, 22050, 1)) << decoder.error();
  ASSERT_TRUE(decoder.hasSound());
  // Sound that came with the first frame is collected before the loop decodes on, or the start of
  // the track would be missing from the list.
  std::deque<AudioChunk> chunks = decoder.TakeSound();
  while (decoder.NextFrame()) {
    for (AudioChunk& c : decoder.TakeSound()) chunks.push_back(std::move(c));
  }
  ASSERT_FALSE(chunks.empty());
  EXPECT_NEAR(chunks.front().start, 0.0, 0.03);
  size_t frames = 0;
  for (const AudioChunk& c : chunks) frames += c.samples.size();
  // One channel means one sample per step of time, so 30 frames at 30 a second should give about
  // 22050 samples.
  EXPECT_NEAR(static_cast<double>(frames) / 22050, 1.0, 0.06);
  EXPECT_NEAR(onset(chunks, 22050, 1), 0.5, 0.01);

  // After a seek back the sound starts again from the picture's key frame.
  ASSERT_TRUE(decoder.Seek(14));
  chunks = decoder.TakeSound();
  while (decoder.NextFrame()) {
    for (AudioChunk& c : decoder.TakeSound()) chunks.push_back(std::move(c));
  }
  ASSERT_FALSE(chunks.empty());
  // Frame 14 is at about 0.467 s, before the tone starts, so the onset can be measured again from
  // the new chunks.
  EXPECT_LE(chunks.front().start, 14.0 / 30.0);
  EXPECT_NEAR(onset(chunks, 22050, 1), 0.5, 0.01);

  // Without a rate asked for, no sound is decoded.
  ASSERT_TRUE(decoder.Open(path));
  EXPECT_FALSE(decoder.hasSound());
}

}  // namespace
}  // namespace tumble
