/*
 * Exercises the silent audio device and the SDL mixer device, and how AudioDevice chooses the
 * current one. Clips are played as voices named by ids, and streams are voices fed with raw
 * samples that drain as time passes. The silent device measures that time on the Time class, so
 * its tests move the clock by hand, while the mixer tests wait for a real audio thread. The SDL
 * driver is chosen through an environment variable that has to be set before a device is opened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SdlMixerDevice.h"
#include "platform/audio/SilentAudioDevice.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"

namespace tumble {
namespace {

class AudioDeviceTest : public ::testing::Test {
 protected:
  // The clock and the captured log are shared by the whole process, so both start clean here;
  // otherwise time or warnings from an earlier test would upset the exact counts below.
  void SetUp() override {
    Time::Reset();
    Debug::ClearCapture();
  }
  void TearDown() override {
    AudioDevice::Use(nullptr);
    unsetenv("SDL_AUDIODRIVER");
  }
};

TEST_F(AudioDeviceTest, SilentUnlessTold) {
  EXPECT_STREQ(AudioDevice::Current().Name(), "silent");
  // Passing null takes the installed device away, yet Current() still has to return a usable one.
  AudioDevice::Use(nullptr);
  EXPECT_STREQ(AudioDevice::Current().Name(), "silent");
}

TEST_F(AudioDeviceTest, NoOutputFallsBackToSilentWithOneWarning) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioDevice::UseMixerOrSilent();
  EXPECT_STREQ(AudioDevice::Current().Name(), "silent");
  // Fatal on purpose, because the next lines index the first entry.
  ASSERT_EQ(Debug::Captured().size(), 1u);
  EXPECT_EQ(Debug::Captured()[0].level, LogLevel::Warning);
  EXPECT_NE(Debug::Captured()[0].text.find("sounds are silent"), std::string::npos);
}

// SDL's dummy driver mixes real channels into nothing, so the mixer's bookkeeping runs
// without sound hardware.
TEST_F(AudioDeviceTest, MixerVoicesPlayStopAndOutgrowTheFirstChannels) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  std::unique_ptr<SdlMixerDevice> mixer = SdlMixerDevice::Open(&error);
  if (!mixer) GTEST_SKIP() << "no dummy audio output: " << error;
  const auto clip = AudioClip::Load(TUMBLE_SOURCE_DIR "/assets/sounds/hit1.wav", "sounds/hit1.wav");

  std::vector<AudioDevice::Voice> voices;
  // Twenty voices exceed the 8 channels SDL_mixer starts with, so the device has to add more. They
  // loop, so none can run out before it is checked.
  for (int i = 0; i < 20; ++i) voices.push_back(mixer->Play(*clip, 0.5f, true));
  for (AudioDevice::Voice v : voices) EXPECT_TRUE(mixer->IsPlaying(v)) << "voice " << v;

  mixer->Stop(voices[3]);
  EXPECT_FALSE(mixer->IsPlaying(voices[3]));
  EXPECT_TRUE(mixer->IsPlaying(voices[4]));
  // The freed channel goes to the next voice; the stopped id must not come back to life.
  const AudioDevice::Voice next = mixer->Play(*clip, 1.0f, false);
  EXPECT_TRUE(mixer->IsPlaying(next));
  EXPECT_FALSE(mixer->IsPlaying(voices[3]));
  EXPECT_FALSE(mixer->IsPlaying(AudioDevice::kNoVoice));

  SilentAudioDevice silent;
  // Voice ids must not collide between devices. If each device counted from the same start, this
  // first silent voice would share its id with the mixer's first voice, which is still looping.
  EXPECT_FALSE(mixer->IsPlaying(silent.Play(*clip, 1.0f, false))) << "another device's voice";
}

TEST_F(AudioDeviceTest, SilentStreamsUseUpTheirQueueInRealTimeUnlessPaused) {
  SilentAudioDevice device;
  const AudioDevice::Voice stream = device.OpenStream();
  const int rate = device.streamFormat().frequency;
  // Samples are interleaved, so the buffer holds rate times channels values, while QueueSamples
  // counts frames. Queueing `rate` frames is therefore exactly one second of sound.
  const std::vector<std::int16_t> second(static_cast<size_t>(rate * device.streamFormat().channels));
  device.QueueSamples(stream, second.data(), static_cast<size_t>(rate));
  EXPECT_TRUE(device.IsPlaying(stream));
  Time::time += 5.0;  // the game's clock, slowed or sped up, plays no part
  Time::unscaledTime += 0.25;
  // A quarter of the second has been used up; at 44100 Hz, for example, 33075 frames would be
  // left.
  EXPECT_EQ(device.QueuedFrames(stream), static_cast<size_t>(rate * 3 / 4));
  device.SetPaused(stream, true);
  Time::unscaledTime += 0.5;
  EXPECT_EQ(device.QueuedFrames(stream), static_cast<size_t>(rate * 3 / 4));
  device.SetPaused(stream, false);
  Time::unscaledTime += 2.0;  // runs dry, and counts only what it had
  EXPECT_EQ(device.QueuedFrames(stream), 0u);
  // Three quarters of a second were queued when 2 s passed, so the played count stops at the one
  // second supplied instead of following the clock.
  EXPECT_DOUBLE_EQ(device.PlayedFrames(stream), rate);
  device.QueueSamples(stream, second.data(), 10);
  device.ClearQueue(stream);
  EXPECT_EQ(device.QueuedFrames(stream), 0u);
  device.Stop(stream);
  EXPECT_FALSE(device.IsPlaying(stream));
  // A stopped stream ignores new samples, so a late caller cannot revive it.
  device.QueueSamples(stream, second.data(), 10);
  EXPECT_EQ(device.QueuedFrames(stream), 0u);
}

TEST_F(AudioDeviceTest, MixerStreamsDrainThroughTheMusicHookAndHoldWhilePaused) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  std::unique_ptr<SdlMixerDevice> mixer = SdlMixerDevice::Open(&error);
  if (!mixer) GTEST_SKIP() << "no dummy audio output: " << error;
  const AudioDevice::StreamFormat format = mixer->streamFormat();
  ASSERT_GT(format.frequency, 0);
  const size_t frames = static_cast<size_t>(format.frequency) / 5;
  const std::vector<std::int16_t> samples(frames * static_cast<size_t>(format.channels), 1000);

  const AudioDevice::Voice paused = mixer->OpenStream();
  // Paused before anything is queued, so the audio thread has no chance to take a frame and the
  // exact count checked later holds.
  mixer->SetPaused(paused, true);
  mixer->QueueSamples(paused, samples.data(), frames);
  const AudioDevice::Voice playing = mixer->OpenStream();
  mixer->QueueSamples(playing, samples.data(), frames);
  EXPECT_TRUE(mixer->IsPlaying(playing));
  // The dummy driver pulls audio at its own pace; wait for it without timing it.
  for (int i = 0; i < 400 && mixer->QueuedFrames(playing) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait ends after at most 400 sleeps of 10 ms, about 4 s for 0.2 s of sound, so a stream
  // that never drains fails here instead of hanging.
  EXPECT_EQ(mixer->QueuedFrames(playing), 0u);
  EXPECT_EQ(mixer->QueuedFrames(paused), frames);

  mixer->Stop(playing);
  EXPECT_FALSE(mixer->IsPlaying(playing));
  EXPECT_EQ(mixer->QueuedFrames(playing), 0u);
  EXPECT_TRUE(mixer->IsPlaying(paused));
}

}  // namespace
}  // namespace tumble
