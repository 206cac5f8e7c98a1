/*
 * Tests AudioSource the way the game uses it: a component loaded from scene text, driven by
 * SceneRunner frames and playing on a silent device. Each test loads a small scene, calls Play or
 * changes the source, then advances time with Frame and checks both the source's isPlaying and the
 * device's count of sounding voices. Because time passes only through Frame, ends of clips can be
 * checked to within a hundredth of a second without waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioTypes.h"
#include "platform/audio/SilentAudioDevice.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/reflect/SceneLoadError.h"
#include "platform/sceneio/SceneLoader.h"

namespace tumble {
namespace {

// A scene with one sounding object under a parent, loaded from scene text like the game's.
std::string SceneWith(const std::string& sourceFields) {
  // The fields follow a comma, so at least one must be given or the text is not valid JSON. This
  // nesting also fixes the path Arena/Player and the error location that tests below look for.
  return R"({"objects": [{"name": "Arena", "children": [{"name": "Player", "components": [
           {"type": "AudioSource", )" +
         sourceFields + "}]}]}]}";
}

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    RegisterAudioTypes();
    auto silent = std::make_unique<SilentAudioDevice>();
    // Ownership moves to AudioDevice on the next line, so this raw pointer is taken first and is
    // meant for use only while that device is installed.
    device = silent.get();
    AudioDevice::Use(std::move(silent));
    Debug::ClearCapture();
  }
  void TearDown() override { AudioDevice::Use(nullptr); }

  AudioSource* Load(const std::string& sourceFields) {
    // Assigning the new runner destroys the previous scene, so a source returned by an earlier
    // Load must not be used afterwards.
    runner = std::make_unique<SceneRunner>(loader.LoadText(SceneWith(sourceFields), "scene.json"));
    runner->Frame(1.0f / 60.0f);
    return runner->scene().Find("Arena/Player")->GetComponent<AudioSource>();
  }
  std::shared_ptr<AudioClip> Clip(const std::string& name) {
    LoadContext ctx(runner->scene(), loader.assetRoot());
    return AudioClip::FromSceneData(name, ctx);
  }
  void Frame(float seconds) { runner->Frame(seconds); }

  SceneLoader loader{TUMBLE_SOURCE_DIR "/assets"};
  std::unique_ptr<SceneRunner> runner;
  SilentAudioDevice* device = nullptr;
};

TEST_F(AudioSourceTest, PlaysForTheClipsLengthInGameTimeThenStops) {
  AudioSource* source = Load(R"("clip": "sounds/hit1.wav")");
  const float length = source->clip->length();
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->typeInfo()->FindField("isPlaying")->Get(*source), true);
  // With hit1 at 0.34 s, the clock stands at 0.33 s here and at 0.35 s after the next frame, one
  // step on either side of the end.
  Frame(length - 0.01f);
  EXPECT_TRUE(source->isPlaying()) << "cut off before the clip's end";
  Frame(0.02f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(device->playingCount(), 0);
}

TEST_F(AudioSourceTest, PlayWhilePlayingRestartsTheClipOnOneVoice) {
  AudioSource* source = Load(R"("clip": "sounds/hit1.wav")");
  const float length = source->clip->length();
  source->Play();
  Frame(0.2f);
  source->Play();
  EXPECT_EQ(device->playingCount(), 1);
  // For a 0.34 s clip this frame lasts 0.24 s. That is 0.44 s after the first Play but only 0.24 s
  // after the second, and the 0.15 s frame below then passes the restarted end.
  Frame(length - 0.1f);
  EXPECT_TRUE(source->isPlaying()) << "past the first play's end, inside the restarted one";
  Frame(0.15f);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, ReplacingTheClipStopsTheOldOneAndPlayUsesTheNew) {
  AudioSource* source = Load(R"("clip": "sounds/hit1.wav")");
  source->Play();
  source->clip = Clip("sounds/impact1.wav");
  // The source reports the swap at once, without a call to Stop. The device is asked only after a
  // frame has run.
  EXPECT_FALSE(source->isPlaying());
  Frame(1.0f / 60.0f);
  EXPECT_EQ(device->playingCount(), 0) << "the replaced clip still sounds";

  source->Play();
  const float length = source->clip->length();
  // The new clip has to be clearly shorter than the old one, or the last check could not tell
  // whose length was used: 0.16 s is over at 0.17 s, while 0.34 s is not.
  ASSERT_LT(length, 0.3f);
  Frame(length - 0.01f);
  EXPECT_TRUE(source->isPlaying());
  Frame(0.02f);
  EXPECT_FALSE(source->isPlaying()) << "played for the old clip's length";
}

TEST_F(AudioSourceTest, DisablingTheSourceOrItsObjectStopsIt) {
  struct Case {
    const char* how;
    void (*disable)(AudioSource&);
  };
  const Case cases[] = {
      {"component disabled", [](AudioSource& s) { s.SetEnabled(false); }},
      {"object inactive", [](AudioSource& s) { s.gameObject().SetActive(false); }},
      {"parent inactive", [](AudioSource& s) { s.transform().parent()->gameObject().SetActive(false); }},
      {"object destroyed", [](AudioSource& s) { Component::Destroy(&s.gameObject()); }},
  };
  for (const Case& c : cases) {
    // Looping rules out a natural end, so only the disabling step can silence the voice. Each case
    // loads a new scene because the last one was changed or destroyed.
    AudioSource* source = Load(R"("clip": "sounds/hit2.wav", "loop": true)");
    source->Play();
    c.disable(*source);
    Frame(1.0f / 60.0f);
    // Only the device is asked, since in the destroy case the source pointer may no longer be
    // valid.
    EXPECT_EQ(device->playingCount(), 0) << c.how;
  }
}

TEST_F(AudioSourceTest, PlayWhileDisabledOrWithoutAClipWarnsAndPlaysNothing) {
  AudioSource* source = Load(R"("clip": null)");
  source->Play();
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(Debug::Captured().size(), 1u) << "a clipless source warns once";
  EXPECT_TRUE(Debug::Contains("AudioSource on 'Arena/Player': Play without a clip"));

  source->clip = Clip("sounds/step.wav");
  // The clip was set first, so being disabled is the only reason left for Play to refuse.
  source->SetEnabled(false);
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(Debug::Contains("cannot play while disabled"));
}

TEST_F(AudioSourceTest, PlayOnAwakeAndLoopFromSceneData) {
  AudioSource* source = Load(R"("clip": "sounds/step.wav", "playOnAwake": true, "loop": true, "volume": 0.5)");
  EXPECT_FLOAT_EQ(source->volume, 0.5f);
  // Three clip lengths in a single frame, so a source that ignored the loop flag would have ended.
  Frame(source->clip->length() * 3.0f);
  EXPECT_TRUE(source->isPlaying()) << "a looping source ended";
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  // Waking again plays again, as the object comes back.
  source->gameObject().SetActive(false);
  source->gameObject().SetActive(true);
  // No frame runs in between, so the sound has to start within SetActive itself.
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, SceneWithABadClipFailsNamingFieldAndPath) {
  struct Case {
    const char* clip;
    const char* expected;
  };
  // Each clip value carries its own JSON quotes because it is spliced into the scene text as is.
  // The project.json case gets past the path checks and fails on its content.
  const Case cases[] = {
      {R"("../x.wav")", "inside the assets folder, got one with '..'"},
      {R"("sounds/../../x.wav")", "'..'"},
      {R"("sounds/nope.wav")", "sounds/nope.wav"},
      {R"("project.json")", "expected a WAV sound in project.json"},
  };
  for (const Case& c : cases) {
    try {
      loader.LoadText(SceneWith(std::string(R"("clip": )") + c.clip), "scene.json");
      ADD_FAILURE() << c.clip << " loaded";
    } catch (const SceneLoadError& e) {
      const std::string what = e.what();
      // The location mirrors the nesting in SceneWith: first object, first child, first component,
      // then the field.
      EXPECT_NE(what.find("scene.json: /objects/0/children/0/components/0/clip: "), std::string::npos) << what;
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace tumble
