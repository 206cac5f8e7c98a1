#include "app/Game.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/Registration.h"
#include "app/TraceWriter.h"
#include "platform/ads/HouseAdSettings.h"
#include "platform/core/Debug.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/ProfileScope.h"
#include "platform/core/Profiler.h"
#include "platform/core/Random.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"
#include "platform/input/InputRecording.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputSystem.h"
#include "platform/net/HttpClient.h"
#include "platform/reflect/SceneLoadError.h"
#include "platform/sceneio/ProjectSettings.h"
#include "platform/sceneio/SceneLoader.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Application.h"
#include "platform/system/RecordingUrlOpener.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UISystem.h"

#include <SDL.h>

namespace tumble {

namespace {

// The front door: every mode of the game is reached from the menu.
constexpr const char* kDefaultScene = "menu";
constexpr float kDefaultHeadlessSeconds = 10.0f;
// Nobody presses an advert's close control in a headless run.
constexpr float kHeadlessAdCloseSeconds = 2.0f;

}  // namespace

Game::Game(CommandLine options) : options_(std::move(options)) {}
Game::~Game() {
  Application::SetUrlOpener(nullptr);
  PlayerPrefs::Close();
}

std::string Game::DefaultAssetRoot() {
  if (const char* env = std::getenv("TUMBLE_ASSETS"); env != nullptr && *env != '\0') return env;
  return TUMBLE_ASSET_DIR;
}

bool Game::Setup() {
  if (!options_.logFile.empty() && !Debug::SetLogFile(options_.logFile)) {
    std::cerr << "tumble: cannot write the log file '" << options_.logFile << "'\n";
    return false;
  }
  if (!options_.replayFile.empty()) {
    try {
      replay_ = std::make_unique<InputRecording>(InputRecording::Load(options_.replayFile));
    } catch (const std::exception& e) {
      std::cerr << "tumble: --replay: " << e.what() << '\n';
      return false;
    }
    options_.scene = replay_->scene;
    options_.seed = replay_->seed;
    options_.touch = replay_->touch;
  }
  // Everything a replay must start from as the recorded run did.
  Time::Reset();
  Random::InitState(options_.seed);
  assetRoot_ = options_.assetRoot.empty() ? DefaultAssetRoot() : options_.assetRoot;
  RegisterAllTypes();
  DebugDraw::enabled = options_.debugDraw;
  if (!options_.language.empty()) Application::SetLanguageOverride(options_.language);
  // A headless run opens no browser: it records what it was asked to open.
  if (options_.headless) {
    urlRecorder_ = std::make_unique<RecordingUrlOpener>();
    Application::SetUrlOpener(urlRecorder_.get());
    // Adverts load at once and close by themselves, in game time, so a run repeats.
    HouseAdSettings::Current().loadDelaySeconds = 0.0;
    HouseAdSettings::Current().autoCloseAfterSeconds = kHeadlessAdCloseSeconds;
  }
  const auto dataDir = DataFolder::Resolve(options_.dataDir.empty() ? std::nullopt
                                                                    : std::optional<std::filesystem::path>(options_.dataDir));
  // Without a data folder the settings live in memory for this run; PlayerPrefs says so.
  if (dataDir) PlayerPrefs::Open(*dataDir);
  Cursor::SetTouchFirst(options_.touch);
  // Headless runs lay the UI out on the same screen a window of that size would show.
  Canvas::SetScreenSize(options_.windowWidth, options_.windowHeight);
  Input::SetScreenSize(options_.windowWidth, options_.windowHeight);
  try {
    ProjectSettings::LoadFile((std::filesystem::path(assetRoot_) / "project.json").string());
    if (options_.threads) ProjectSettings::Current().physicsThreads = *options_.threads;
    Input::LoadMap((std::filesystem::path(assetRoot_) / "input.json").string());
    if (!options_.inputFile.empty()) {
      script_ = std::make_unique<InputScript>(InputScript::LoadFile(options_.inputFile, Input::System().map()));
    }
    loader_ = std::make_unique<SceneLoader>(assetRoot_);
    if (!options_.flagAddress.empty()) loader_->OverrideField("VontaAds", "flagRequestAddress", options_.flagAddress);
    const std::string sceneName = options_.scene.empty() ? kDefaultScene : options_.scene;
    runner_ = std::make_unique<SceneRunner>(loader_->Load(sceneName), sceneName);
    if (!options_.recordFile.empty()) {
      // Found out now, not after a long session has been played into it.
      if (!std::ofstream(options_.recordFile, std::ios::app)) {
        throw std::runtime_error("--record: cannot write '" + options_.recordFile + "'");
      }
      recording_ = std::make_unique<InputRecording>();
      recording_->scene = sceneName;
      recording_->seed = options_.seed;
      recording_->touch = options_.touch;
    }
    runner_->SetLoader([this](const std::string& name) { return loader_->Load(name); });
    if (!options_.traceFile.empty()) {
      trace_ = std::make_unique<TraceWriter>(options_.traceFile, options_.watches, runner_->scene());
      runner_->afterFixedStep = [this] { trace_->WriteRow(Time::fixedTime, Time::fixedStepCount); };
      runner_->afterSceneSwitch = [this](Scene& scene) { trace_->Rebind(scene); };
    }
  } catch (const std::exception& e) {
    std::cerr << "tumble: " << e.what() << '\n';
    return false;
  }
  return true;
}

int Game::Run() {
  if (!Setup()) return 1;
  Profiler::SetEnabled(options_.profile);
  const int code = options_.headless ? (replay_ ? RunReplayHeadless() : RunHeadless()) : RunWindowed();
  return Finish() ? code : 1;
}

void Game::PrintProfile() const {
  Profiler::EndFrame();
  const StageTimes& times = Profiler::times();
  std::printf("tumble: stage times over %ld frames\n%s", times.frames(), StageTimes::Table(times.Run()).c_str());
  if (firstFrameSeconds_ > 0.0) {
    std::printf("tumble: first frame on screen %.3f s after the process started\n", firstFrameSeconds_);
  }
  std::fflush(stdout);
}

bool Game::Finish() {
  if (!recording_) return true;
  try {
    recording_->Save(options_.recordFile);
  } catch (const std::exception& e) {
    std::cerr << "tumble: " << e.what() << '\n';
    return false;
  }
  return true;
}

void Game::HandleDeviceEvent(const SDL_Event& event) {
  SDL_Event e = event;
  // A free pointer is for clicking (the pause menu, the inspector): its moves do not turn
  // the camera. A replay takes its events as they were recorded, after this.
  const bool pointerFree = Cursor::HasCursor() && Cursor::lockState() != CursorLockMode::Locked;
  if (!replay_ && pointerFree && e.type == SDL_MOUSEMOTION) e.motion.xrel = e.motion.yrel = 0;
  if (recording_) recording_->Add(e);
  // A left press that lands on an on-screen control belongs to the control alone.
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
    const Vector2 point(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    Input::System().SetMouseCapturedByUi(runner_->scene().System<UISystem>().Raycast(point) != nullptr);
  }
  Input::HandleSdlEvent(e);
  if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) Input::System().SetMouseCapturedByUi(false);
}

void Game::SetScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
  Canvas::SetScreenSize(width, height);
}

bool Game::StepReplayFrame() {
  if (replayFrame_ >= replay_->frames.size()) return false;
  const InputRecording::Frame& frame = replay_->frames[replayFrame_++];
  if (frame.screen) {
    Input::SetScreenSize(frame.screen->first, frame.screen->second);
    SetScreenSize(frame.screen->first, frame.screen->second);
  }
  for (const InputRecording::Event& e : frame.events) HandleDeviceEvent(InputRecording::ToSdl(e));
  StepFrame(frame.dt);
  return true;
}

int Game::RunReplayHeadless() {
  while (!Finished()) {
    Profiler::BeginFrame();
    if (!StepReplayFrame()) break;
    DebugDraw::Clear();
  }
  PrintSummary("replayed headless");
  return 0;
}

int Game::StepFrame(float deltaTime) {
  {
    ProfileScope timed("input");
    // Scripted events are due by the time this frame will show, in real time, so a script
    // can press Resume on a paused game.
    if (script_) script_->Apply(Time::unscaledTime + deltaTime);
    Input::Update(deltaTime);
  }
  {
    ProfileScope timed("network");
    // Transfers advance without blocking; tasks waiting on one resume in this frame's task pass.
    // A headless run, whose frames take far less than their game time, waits for the ones in
    // flight instead: an answer then comes a frame after its request at every run, not after
    // however many frames the network happened to take.
    if (options_.headless) {
      HttpClient& http = HttpClient::Instance();
      http.PollUntilIdle(http.timeoutSeconds() + 1.0);
    } else {
      HttpClient::Instance().Poll();
    }
  }
  {
    ProfileScope timed("UI pointers");
    runner_->scene().System<UISystem>().ProcessPointers();
  }
  const int steps = runner_->Frame(deltaTime);
  if (DebugDraw::enabled) {
    ProfileScope timed("gizmos");
    runner_->scene().RunDrawGizmos();
  }
  ++frames_;
  if (recording_) recording_->EndFrame(deltaTime, screenWidth_, screenHeight_);
  return steps;
}

bool Game::Finished() const { return options_.seconds && Time::unscaledTime + 1e-6 >= *options_.seconds; }

int Game::RunHeadless() {
  // A fixed frame length makes every headless run repeat exactly.
  const float dt = options_.frameDt;
  const long frames = std::lround(options_.seconds.value_or(kDefaultHeadlessSeconds) / dt);
  while (frames_ < frames) {
    Profiler::BeginFrame();
    StepFrame(dt);
    // Nothing draws the debug primitives headless; they last one frame all the same.
    DebugDraw::Clear();
  }
  PrintSummary("headless");
  return 0;
}

void Game::PrintSummary(const char* mode) const {
  std::printf("tumble: scene '%s' ran %.2f s %s: %ld frames, %ld physics steps, %zu errors logged\n",
              runner_->scene().name().c_str(), Time::time, mode, frames_, Time::fixedStepCount, Debug::CountErrors());
  std::fflush(stdout);
  if (options_.profile) PrintProfile();
}

}  // namespace tumble
