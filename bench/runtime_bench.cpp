// The runtime's own overhead: a frame of many per-frame components, and one routine resume; and
// the peak memory of the game headless, whose budget is 30 MiB in the town (docs/architecture.md).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"

namespace {

class Spinner : public pt::Component {
 public:
  void Update() override { angle += 90.0f * pt::Time::deltaTime(); }
  float angle = 0;
};

// 10,000 objects, each with one per-frame component: what the frame loop itself costs around
// them (their Update does almost nothing).
void BM_FrameWithTenThousandComponents(benchmark::State& state) {
  pt::Store::OpenInMemory();
  pt::Time::Reset();
  pt::Scene scene("bench");
  pt::Scene::SetCurrent(&scene);
  for (int i = 0; i < 10000; ++i) scene.CreateObject("o")->AddComponent<Spinner>();
  scene.Awaken();
  scene.Frame(1.0f / 60);
  for (auto _ : state) scene.Frame(1.0f / 60);
  pt::Scene::SetCurrent(nullptr);
}
BENCHMARK(BM_FrameWithTenThousandComponents)->Unit(benchmark::kMicrosecond);

class Ticker : public pt::Component {
 public:
  pt::Routine Loop() {
    for (;;) {
      ++ticks;
      co_await pt::NextFrame();
    }
  }
  long ticks = 0;
};

// One routine waiting a frame at a time: a frame with N routines minus an empty frame, per routine.
void BM_RoutineResume(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  pt::Store::OpenInMemory();
  pt::Time::Reset();
  pt::Scene scene("bench");
  pt::Scene::SetCurrent(&scene);
  pt::GameObject* o = scene.CreateObject("ticker");
  auto* t = o->AddComponent<Ticker>();
  scene.Awaken();
  for (int i = 0; i < n; ++i) t->StartCoroutine(t->Loop());
  scene.Frame(1.0f / 60);
  for (auto _ : state) scene.Frame(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * n);
  pt::Scene::SetCurrent(nullptr);
}
BENCHMARK(BM_RoutineResume)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Peak resident memory of the game run headless for 300 frames of a scene, as its own process.
void BM_HeadlessPeakMemory(benchmark::State& state, const char* sceneName) {
  const std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/pastel-town";
  const std::string dir = "/tmp/pt-runtime-bench-" + std::string(sceneName);
  double peak = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (FILE* f = std::freopen("/dev/null", "w", stdout)) (void)f;
      if (FILE* f = std::freopen("/dev/null", "w", stderr)) (void)f;
      execl(bin.c_str(), bin.c_str(), "--headless", "--scene", sceneName, "--frames", "300", "--data-dir",
            dir.c_str(), "--fresh", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the game did not run");
      return;
    }
    peak = std::max(peak, double(usage.ru_maxrss) / 1024.0);
  }
  state.counters["peak_MiB"] = peak;
}
BENCHMARK_CAPTURE(BM_HeadlessPeakMemory, town, "town")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_HeadlessPeakMemory, home, "home")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
