// The dance battle headless: one frame of the match with every lane spawning at its fastest
// (one arrow every 2 seconds per lane, eight lanes, each arrow living its full 7 seconds), nobody
// pressing and the opponent hitting by chance. Budget: at most 50 us a frame.
//   build/bin/dance_bench
#include <benchmark/benchmark.h>

#include "minigames/ArrowController.h"
#include "minigames/OpponentArrowController.h"
#include "minigames/SliderProgressionController.h"
#include "minigames/UiManager.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/scene.h"

namespace {

void BM_DanceFrameEveryLaneAtItsFastest(benchmark::State& state) {
  pt::Log::SetSink(nullptr);
  pt::Log::SetCaptureEnabled(false);
  pt::Runtime::Init(pt::RuntimeOptions{});
  if (!pt::SceneManager::LoadScene("dance")) {
    state.SkipWithError("the dance scene does not load");
    return;
  }
  constexpr float kFrame = 1.0f / 60;
  pt::Scene& scene = pt::Runtime::scene();
  const auto lanes = scene.FindObjectsOfType<pt::DanceLane>();
  pt::SliderProgressionController* bar = scene.FindObjectOfType<pt::SliderProgressionController>();
  auto fastest = [&] {
    for (pt::DanceLane* lane : lanes) lane->waitTime = 2.0f;
    // The opponent must never end the match while it is measured.
    if (bar && bar->fill() < 0.2f) bar->updateSlider(0.3f);
  };
  // Past the intro and 8 seconds of play: as many arrows alive as the lanes can keep.
  for (int i = 0; i < 60 * 14; ++i) {
    fastest();
    pt::Runtime::Frame(kFrame);
  }
  if (!bar || bar->matchDecided()) {
    state.SkipWithError("the match ended during the warm-up");
    return;
  }
  for (auto _ : state) {
    fastest();
    pt::Runtime::Frame(kFrame);
  }
  state.counters["arrows_alive"] = double(scene.FindGameObjectsWithTag("Arrow").size());
  pt::Runtime::Shutdown();
  pt::Log::SetCaptureEnabled(true);
}
BENCHMARK(BM_DanceFrameEveryLaneAtItsFastest)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
