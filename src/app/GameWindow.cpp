// The windowed loop: the same frame as headless, with device input and rendering added.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/Game.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Debug.h"
#include "platform/core/ProfileScope.h"
#include "platform/core/Profiler.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/render/DebugDraw.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Inspector.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Window.h"
#include "platform/system/MainLoop.h"
#include "platform/system/ProcessClock.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRenderer.h"

namespace tumble {

namespace {

// What a windowed run draws with, owned by the frame loop: in the browser, MainLoop::Run
// unwinds RunWindowed's stack and the loop goes on without it.
struct WindowedRun {
  WindowedRun(std::unique_ptr<Window> w, const GlRendererSettings& settings)
      : window(std::move(w)),
        renderer(*window, settings),
        sceneRenderer(*window, renderer),
        uiRenderer(*window, renderer),
        inspector(*window) {}

  std::unique_ptr<Window> window;
  GlRenderer renderer;
  SceneRenderer sceneRenderer;
  UIRenderer uiRenderer;
  Inspector inspector;
  Uint64 last = 0;
  int exitCode = 0;
};

}  // namespace

int Game::RunWindowed() {
  const bool screenshot = !options_.screenshotFile.empty();
  WindowSettings settings;
  settings.title = "Tumble";
  settings.width = options_.windowWidth;
  settings.height = options_.windowHeight;
  // A screenshot shows what was drawn, not what the display allowed: no vsync wait.
  settings.vsync = !screenshot;
  std::unique_ptr<Window> window;
  try {
    window = std::make_unique<Window>(settings);
  } catch (const std::exception& e) {
    std::cerr << "tumble: cannot open a window: " << e.what() << " (try --headless)\n";
    return 1;
  }
  GlRendererSettings rendererSettings;
  rendererSettings.textureRoot = assetRoot_;
  rendererSettings.quality = options_.graphics;
  auto run = std::make_shared<WindowedRun>(std::move(window), rendererSettings);
  run->inspector.SetVisible(options_.inspector);

  // A recorded or replayed run must not let the sound card's timing steer the game.
  AudioDevice::UseMixerOrSilent(recording_ != nullptr || replay_ != nullptr);
  Input::SetScreenSize(run->window->Size().width, run->window->Size().height);
  Cursor::Apply();

  const int screenshotFrames = std::max(1, options_.frames);
  run->last = SDL_GetPerformanceCounter();
  MainLoop::Run([this, run, screenshot, screenshotFrames] {
    Window& window = *run->window;
    Inspector& inspector = run->inspector;
    bool running = true;
    // The open inspector shows the stage times, so they are kept while it is.
    Profiler::SetEnabled(options_.profile || inspector.visible());
    Profiler::BeginFrame();
    {
      ProfileScope timed("input");
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) running = false;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1 && event.key.repeat == 0) {
          inspector.Toggle();
          // The inspector needs the pointer; the follow camera takes it back on close.
          Cursor::SetLockState(inspector.visible() ? CursorLockMode::None : CursorLockMode::Locked);
          Cursor::SetVisible(inspector.visible());
          continue;
        }
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
          Cursor::SetLockState(CursorLockMode::None);
          Cursor::SetVisible(true);
        }
        if (inspector.HandleEvent(event)) continue;
        // A replay plays the recorded events; the devices only stop it or open the inspector.
        if (!replay_) HandleDeviceEvent(event);
      }
    }

    const Uint64 now = SDL_GetPerformanceCounter();
    const float measured = static_cast<float>(now - run->last) / static_cast<float>(SDL_GetPerformanceFrequency());
    run->last = now;
    int steps = 0;
    if (replay_) {
      const long before = Time::fixedStepCount;
      if (!StepReplayFrame()) {
        PrintSummary("windowed");
        return false;
      }
      steps = static_cast<int>(Time::fixedStepCount - before);
    } else {
      // Screenshots step at the fixed frame length so they show the same moment every run.
      const float dt = screenshot ? options_.frameDt : std::clamp(measured, 0.0001f, 0.25f);
      SetScreenSize(window.Size().width, window.Size().height);
      steps = StepFrame(dt);
    }
    inspector.RecordFrame(measured, steps);

    {
      ProfileScope timed("render");
      run->sceneRenderer.Render(runner_->scene());
      run->uiRenderer.Draw(runner_->scene());
      inspector.Draw(runner_->scene());
      run->renderer.Flush2D();
    }

    if (screenshot && frames_ >= screenshotFrames) {
      std::string error;
      if (!window.SavePng(options_.screenshotFile, &error)) {
        std::cerr << "tumble: cannot write the screenshot: " << error << '\n';
        run->exitCode = 1;
        return false;
      }
      PrintSummary("windowed");
      return false;
    }
    {
      // With a software rasteriser most of the drawing is done here, when the frame is shown.
      ProfileScope timed("present");
      window.SwapBuffers();
    }
    if (firstFrameSeconds_ == 0.0) firstFrameSeconds_ = ProcessClock::SecondsSinceStart();
    if (Finished()) running = false;
    if (!running) PrintSummary("windowed");
    return running;
  });
  return run->exitCode;
}

}  // namespace tumble
