// What playing a video costs: decoding one frame of a sample clip with its sound (the
// worker thread's share), and one frame of a playing player on the main thread (taking the
// decoded frame and queueing its sound), with the worker given time to catch up outside
// the timing.
//
//   video_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoPlayer.h"

namespace tumble {
namespace {

const std::string kVideos = TUMBLE_SOURCE_DIR "/assets/videos/";

void BM_DecodeSampleFrame(benchmark::State& state) {
  VideoDecoder decoder;
  const AudioDevice::StreamFormat sound;
  if (!decoder.Open(kVideos + "checker.mp4", sound.frequency, sound.channels)) {
    state.SkipWithError(decoder.error().c_str());
    return;
  }
  for (auto _ : state) {
    if (!decoder.NextFrame()) {
      state.PauseTiming();
      decoder.Seek(0);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(decoder.TakeSound());
  }
  state.SetLabel(std::to_string(decoder.width()) + "x" + std::to_string(decoder.height()) + " H.264 + AAC");
}
BENCHMARK(BM_DecodeSampleFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayingPlayerMainThreadFrame(benchmark::State& state) {
  AudioDevice::Use(nullptr);
  Time::Reset();
  auto scene = std::make_unique<Scene>();
  scene->SetAssetRoot(TUMBLE_SOURCE_DIR "/assets");
  VideoPlayer* player = scene->CreateGameObject("Screen").AddComponent<VideoPlayer>();
  player->url = "videos/checker.mp4";
  player->isLooping = true;
  SceneRunner runner(std::move(scene));
  player->Play();
  while (!player->isPrepared()) {
    player->WaitForWorker(10.0);
    player->Prepare();
  }
  for (auto _ : state) {
    runner.Frame(1.0f / 60.0f);
    state.PauseTiming();
    player->WaitForWorker(10.0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlayingPlayerMainThreadFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tumble

BENCHMARK_MAIN();
