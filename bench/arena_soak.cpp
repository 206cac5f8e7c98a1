// Soak run: the arena with 50 more characters without input for 10 simulated minutes.
// Watches for non-finite state and runaway speeds, and prints memory and the cost per
// physics step, so a regression shows as figures. The engine puts a body that turns
// non-finite back and logs it, so those log lines count as NaN too. Exits non-zero on NaN
// or a speed above 100 m/s.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchScene.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

using namespace tumble;

int main(int argc, char** argv) {
  const int extra = argc > 1 ? std::atoi(argv[1]) : 50;
  const float minutes = argc > 2 ? static_cast<float>(std::atof(argv[2])) : 10.0f;
  SceneLoader* loader = nullptr;
  auto runner = bench::LoadScene("arena", loader);
  Scene& scene = runner->scene();
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(extra))));
  for (int i = 0; i < extra; ++i) {
    GameObject& npc = loader->Instantiate(scene, "ragdoll_npc");
    npc.name = "Soak" + std::to_string(i);
    const float x = -9.0f + 18.0f * static_cast<float>(i % side) / static_cast<float>(std::max(1, side - 1));
    const float z = -9.0f + 18.0f * static_cast<float>(i / side) / static_cast<float>(std::max(1, side - 1));
    npc.transform().SetPosition({x, 0.0f, z});
  }

  const float dt = 1.0f / 60.0f;
  const long frames = std::lround(minutes * 60.0f / dt);
  double stepSeconds = 0.0;
  long steps = 0;
  float fastest = 0.0f;
  bool finite = true;
  const long startKb = bench::ResidentKilobytes();
  long peakKb = startKb;
  std::printf("soak: %zu bodies, %d characters without input added\n", scene.FindObjectsByType<Rigidbody>().size(), extra);
  for (long f = 0; f < frames; ++f) {
    Input::Update(dt);
    const auto t0 = std::chrono::steady_clock::now();
    steps += runner->Frame(dt);
    stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (f % 60 == 0) {
      for (Rigidbody* body : scene.FindObjectsByType<Rigidbody>()) {
        const Vector3 v = body->velocity();
        const Vector3 p = body->transform().position();
        finite = finite && std::isfinite(v.x + v.y + v.z + p.x + p.y + p.z);
        fastest = std::max(fastest, v.magnitude());
      }
    }
    if (f % (60 * 60) == 0) {
      const long kb = bench::ResidentKilobytes();
      peakKb = std::max(peakKb, kb);
      std::printf("soak: t=%.0f s rss_kb=%ld fastest_m_s=%.1f frame_ms_per_step=%.3f\n", Time::time, kb, fastest,
                  steps > 0 ? stepSeconds * 1000.0 / static_cast<double>(steps) : 0.0);
      std::fflush(stdout);
    }
  }
  const long endKb = bench::ResidentKilobytes();
  size_t caught = 0;
  for (const Debug::Entry& e : Debug::Captured()) caught += e.text.find("non-finite") != std::string::npos ? 1 : 0;
  std::printf("soak: simulated=%.0f s steps=%ld ms_per_step=%.3f finite=%d fastest_m_s=%.1f rss_start_kb=%ld rss_end_kb=%ld "
              "rss_peak_kb=%ld errors=%zu nonfinite_caught=%zu\n",
              Time::time, steps, stepSeconds * 1000.0 / static_cast<double>(std::max(1L, steps)), finite ? 1 : 0, fastest,
              startKb, endKb, peakKb, Debug::CountErrors(), caught);
  return finite && caught == 0 && fastest <= 100.0f ? 0 : 1;
}
