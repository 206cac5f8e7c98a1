// Frame time of the render demo scene at 1280×720 on whatever GL the display offers (under
// Xvfb: Mesa's software rasteriser). Run it as `xvfb-run -a -s "-screen 0 1280x720x24" render_bench`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchScene.h"
#include "platform/input/Input.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Window.h"

using namespace tumble;

int main() {
  SceneLoader* loader = nullptr;
  auto runner = bench::LoadScene("render_demo", loader);
  WindowSettings settings;
  settings.title = "render_bench";
  settings.vsync = false;
  Window window(settings);
  GlRendererSettings rs;
  rs.textureRoot = TUMBLE_SOURCE_DIR "/assets";
  GlRenderer renderer(window, rs);
  SceneRenderer sceneRenderer(window, renderer);
  std::vector<double> ms;
  for (int i = 0; i < 230; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    Input::Update(1.0f / 60.0f);
    runner->Frame(1.0f / 60.0f);
    sceneRenderer.Render(runner->scene());
    renderer.Flush2D();
    window.SwapBuffers();
    if (i >= 30) ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("render_demo %dx%d frame_ms_median=%.2f p10=%.2f p90=%.2f frames=%zu\n", window.DrawableSize().width,
              window.DrawableSize().height, ms[ms.size() / 2], ms[ms.size() / 10], ms[ms.size() * 9 / 10], ms.size());
  return 0;
}
