#include "app/Game.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/Registration.h"
#include "app/TraceWriter.h"
#include "platform/core/Debug.h"
#include "platform/core/Random.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/sceneio/ProjectSettings.h"
#include "platform/sceneio/SceneLoadError.h"
#include "platform/sceneio/SceneLoader.h"

namespace tumble {

namespace {

// Until the menu exists, the richest scene there is.
constexpr const char* kDefaultScene = "sample";
constexpr float kDefaultHeadlessSeconds = 10.0f;

}  // namespace

Game::Game(CommandLine options) : options_(std::move(options)) {}
Game::~Game() = default;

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
  try {
    ProjectSettings::LoadFile((std::filesystem::path(assetRoot_) / "project.json").string());
    loader_ = std::make_unique<SceneLoader>(assetRoot_);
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

int Game::RunHeadless() {
  // A fixed frame length makes every headless run repeat exactly.
  const float dt = options_.frameDt;
  const float seconds = options_.seconds.value_or(kDefaultHeadlessSeconds);
  const long frames = std::lround(seconds / dt);
  for (frames_ = 0; frames_ < frames; ++frames_) runner_->Frame(dt);
  PrintSummary("headless");
  return 0;
}

int Game::RunWindowed() {
  std::cerr << "tumble: this build has no window yet; run with --headless\n";
  return 1;
}

void Game::PrintSummary(const char* mode) const {
  std::printf("tumble: scene '%s' ran %.2f s %s: %ld frames, %ld physics steps, %zu errors logged\n",
              runner_->scene().name().c_str(), Time::time, mode, frames_, Time::fixedStepCount, Debug::CountErrors());
  std::fflush(stdout);
}

}  // namespace tumble
