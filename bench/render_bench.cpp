// Time of a whole game frame (input, physics steps, updates, the 3D view, the UI and the
// swap) of real scenes at 1280×720 on whatever GL the display offers; under Xvfb that is
// Mesa's software rasteriser:
//
//   xvfb-run -a -s "-screen 0 1280x720x24" render_bench [--frames N] [--warm-up N] [--graphics Q] [SCENE...]
//
// Prints one line per scene: `scene=NAME ms_per_frame=X` (the median frame) with the 10th
// and 90th percentiles, the draw calls, triangles and bytes sent to the GPU of the last frame. --graphics sets the
// quality (auto, high, medium, low) instead of letting the driver choose. LP_NUM_THREADS
// limits Mesa's rasteriser threads, as on a phone with two fast cores. --warm-up sets the
// frames run before the measured ones (default 60): few of them keep a run under
// `valgrind --tool=callgrind` short, whose instruction counts of two runs that differ only
// in --frames give a frame's cost without the machine's noise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "platform/input/Input.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRenderer.h"

using namespace tumble;

namespace {

constexpr float kFrameDt = 1.0f / 60.0f;
// Long enough for the characters to have stood up and the caches to be warm.
constexpr int kDefaultWarmUpFrames = 60;

struct Figures {
  double median = 0.0;
  double p10 = 0.0;
  double p90 = 0.0;
  int drawCalls = 0;
  long triangles = 0;
  long uploadedBytes = 0;
};

Figures RunScene(Window& window, const std::string& name, int warmUp, int frames, GraphicsQuality quality) {
  SceneLoader* loader = nullptr;
  auto runner = bench::LoadScene(name, loader);
  GlRendererSettings settings;
  settings.quality = quality;
  settings.textureRoot = TUMBLE_SOURCE_DIR "/assets";
  GlRenderer renderer(window, settings);
  SceneRenderer sceneRenderer(window, renderer);
  UIRenderer uiRenderer(window, renderer);
  const ScreenSize size = window.Size();
  Input::SetScreenSize(size.width, size.height);
  Canvas::SetScreenSize(size.width, size.height);

  std::vector<double> ms;
  for (int i = 0; i < warmUp + frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Input::Update(kFrameDt);
    runner->Frame(kFrameDt);
    sceneRenderer.Render(runner->scene());
    uiRenderer.Draw(runner->scene());
    renderer.Flush2D();
    window.SwapBuffers();
    if (i >= warmUp) {
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() / 10], ms[ms.size() * 9 / 10], renderer.LastDrawCalls(), renderer.LastTriangles(),
          renderer.LastUploadedBytes()};
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 300;
  int warmUp = kDefaultWarmUpFrames;
  GraphicsQuality quality = GraphicsQuality::Auto;
  std::vector<std::string> scenes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--frames" && i + 1 < argc) {
      frames = std::max(10, std::atoi(argv[++i]));
    } else if (arg == "--warm-up" && i + 1 < argc) {
      warmUp = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--graphics" && i + 1 < argc) {
      const std::optional<GraphicsQuality> q = ParseGraphicsQuality(argv[++i]);
      if (!q) {
        std::fprintf(stderr, "render_bench: --graphics expects auto, high, medium or low\n");
        return 2;
      }
      quality = *q;
    } else {
      scenes.push_back(arg);
    }
  }
  if (scenes.empty()) scenes = {"arena", "menu", "runner", "ragdoll_lab", "render_demo", "ui_demo", "sample"};

  WindowSettings settings;
  settings.title = "render_bench";
  settings.vsync = false;
  settings.resizable = false;
  try {
    Window window(settings);
    const ScreenSize drawable = window.DrawableSize();
    for (const std::string& scene : scenes) {
      const Figures f = RunScene(window, scene, warmUp, frames, quality);
      std::printf(
          "scene=%s ms_per_frame=%.2f p10_ms=%.2f p90_ms=%.2f draw_calls=%d triangles=%ld uploaded_bytes=%ld size=%dx%d "
          "frames=%d\n",
          scene.c_str(), f.median, f.p10, f.p90, f.drawCalls, f.triangles, f.uploadedBytes, drawable.width,
          drawable.height, frames);
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
