#include "app/Game.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/Registration.h"
#include "app/TraceWriter.h"
#include "platform/ads/HouseAdSettings.h"
#include "platform/core/Debug.h"
#include "platform/core/Random.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputSystem.h"
#include "platform/net/HttpClient.h"
#include "platform/render/DebugDraw.h"
#include "platform/sceneio/ProjectSettings.h"
#include "platform/sceneio/SceneLoadError.h"
#include "platform/sceneio/SceneLoader.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Application.h"
#include "platform/system/RecordingUrlOpener.h"
#include "platform/ui/UISystem.h"

namespace tumble {

namespace {

// Until the menu exists, the richest scene there is.
constexpr const char* kDefaultScene = "arena";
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
  try {
    ProjectSettings::LoadFile((std::filesystem::path(assetRoot_) / "project.json").string());
    Input::LoadMap((std::filesystem::path(assetRoot_) / "input.json").string());
    if (!options_.inputFile.empty()) {
      script_ = std::make_unique<InputScript>(InputScript::LoadFile(options_.inputFile, Input::System().map()));
    }
    loader_ = std::make_unique<SceneLoader>(assetRoot_);
    if (!options_.flagAddress.empty()) loader_->OverrideField("VontaAds", "flagRequestAddress", options_.flagAddress);
    auto scene = loader_->Load(options_.scene.empty() ? kDefaultScene : options_.scene);
    runner_ = std::make_unique<SceneRunner>(std::move(scene));
    runner_->SetLoader([this](const std::string& name) { return loader_->Load(name); });
    if (!options_.traceFile.empty()) {
      trace_ = std::make_unique<TraceWriter>(options_.traceFile, options_.watches, runner_->scene());
      runner_->afterFixedStep = [this] { trace_->WriteRow(Time::fixedTime, Time::fixedStepCount); };
    }
  } catch (const std::exception& e) {
    std::cerr << "tumble: " << e.what() << '\n';
    return false;
  }
  return true;
}

int Game::Run() {
  if (!Setup()) return 1;
  return options_.headless ? RunHeadless() : RunWindowed();
}

int Game::StepFrame(float deltaTime) {
  // Scripted events are due by the time this frame will show.
  if (script_) script_->Apply(Time::time + deltaTime);
  Input::Update(deltaTime);
  // Transfers advance without blocking; tasks waiting on one resume in this frame's task pass.
  HttpClient::Instance().Poll();
  runner_->scene().System<UISystem>().ProcessPointers();
  const int steps = runner_->Frame(deltaTime);
  if (DebugDraw::enabled) runner_->scene().RunDrawGizmos();
  ++frames_;
  return steps;
}

bool Game::Finished() const { return options_.seconds && Time::time + 1e-6 >= *options_.seconds; }

int Game::RunHeadless() {
  // A fixed frame length makes every headless run repeat exactly.
  const float dt = options_.frameDt;
  const long frames = std::lround(options_.seconds.value_or(kDefaultHeadlessSeconds) / dt);
  while (frames_ < frames) {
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
}

}  // namespace tumble
