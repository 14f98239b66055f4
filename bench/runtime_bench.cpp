// The runtime's own overhead: a frame of many per-frame components, and one routine resume.
#include <benchmark/benchmark.h>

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

}  // namespace
