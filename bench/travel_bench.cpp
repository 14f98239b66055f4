// Travel from the menu to the town, headless: from the tap on a travel control to the end of the
// town's first frame (parse off the main loop, build, creation waves, spawn, first-frame steps).
// Budget: a scene change under 0.15 s.
#include <benchmark/benchmark.h>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "town/LevelLoader.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// The menu's own loader when the menu scene is there; otherwise one made in an empty scene, so
// the figure stays comparable while the menu is being built.
pt::LevelLoader* OpenMenu() {
  if (pt::SceneManager::LoadScene("home"))
    if (auto* loader = pt::Runtime::scene().FindObjectOfType<pt::LevelLoader>(true)) return loader;
  pt::Runtime::Init(pt::RuntimeOptions{});
  return pt::Runtime::scene().CreateObject("Travel")->AddComponent<pt::LevelLoader>();
}

void BM_MenuToTownFirstFrame(benchmark::State& state) {
  pt::Log::SetSink(nullptr);
  pt::Log::SetCaptureEnabled(false);
  pt::Runtime::Init(pt::RuntimeOptions{});
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pt::LevelLoader* loader = OpenMenu();
    pt::Store::SetInt("Miaselected", 1);
    pt::Runtime::Frame(kFrame);
    state.ResumeTiming();

    loader->Home();
    loader->LoadLevel(2);
    while (pt::Runtime::scene().name() != "town") {
      pt::Runtime::Frame(kFrame);
      ++frames;
    }
    pt::Runtime::Frame(kFrame);  // the town's first frame
  }
  state.counters["menu_frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_MenuToTownFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One steady town frame with the avatar and pet spawned, for scale.
void BM_TownFrame(benchmark::State& state) {
  pt::Log::SetSink(nullptr);
  pt::Log::SetCaptureEnabled(false);
  pt::Runtime::Init(pt::RuntimeOptions{});
  pt::Store::SetInt("Miaselected", 1);
  pt::SceneManager::LoadScene("town");
  for (int i = 0; i < 10; ++i) pt::Runtime::Frame(kFrame);
  for (auto _ : state) pt::Runtime::Frame(kFrame);
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_TownFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
