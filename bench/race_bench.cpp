// A frame of the unicorn race in the town, headless: the player's mount ridden with the stick and
// the five opponents running the course on the navigation mesh, with the town around them (the
// race frame) and, for scale, the race manager's own step. Budget: a race frame at most 0.1 ms.
#include <benchmark/benchmark.h>

#include "minigames/RaceManager.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// Sets a race up and runs the countdown; the race is running when it returns.
pt::RaceManager* StartRunningRace() {
  auto* race = pt::Runtime::scene().FindObjectOfType<pt::RaceManager>(true);
  if (race->race != pt::RaceManager::Race::non) {
    race->ResetRace();
    for (int i = 0; i < 90; ++i) pt::Runtime::Frame(kFrame);  // the old field goes
  }
  pt::Random::InitState(10);
  race->StartRace();
  for (int i = 0; i < 60 * 8 + 30 && !race->isStart; ++i) pt::Runtime::Frame(kFrame);
  return race;
}

void OpenTown() {
  pt::Log::SetSink(nullptr);
  pt::Log::SetCaptureEnabled(false);
  pt::Runtime::Init(pt::RuntimeOptions{});
  pt::Store::SetInt("Miaselected", 1);
  pt::Store::SetString("MyPosition", "UnicornRace");
  pt::SceneManager::LoadScene("town");
  for (int i = 0; i < 10; ++i) pt::Runtime::Frame(kFrame);
}

void BM_RaceFrame(benchmark::State& state) {
  OpenTown();
  pt::RaceManager* race = StartRunningRace();
  pt::CrossInput::SetAxis("Vertical", 1);
  int frames = 0;
  for (auto _ : state) {
    // A race lasts some twenty seconds; past that the field stands at the finish, so start anew.
    if (!race->isStart || ++frames > 60 * 12) {
      state.PauseTiming();
      race = StartRunningRace();
      frames = 0;
      state.ResumeTiming();
    }
    pt::Runtime::Frame(kFrame);
  }
  pt::CrossInput::SetAxis("Vertical", 0);
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

// The town frame with no race, to tell the race's share apart.
void BM_TownFrameNoRace(benchmark::State& state) {
  OpenTown();
  for (auto _ : state) pt::Runtime::Frame(kFrame);
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_TownFrameNoRace)->Unit(benchmark::kMicrosecond);

// The race manager's own step while running (stuck watch over the field).
void BM_RaceManagerUpdate(benchmark::State& state) {
  OpenTown();
  pt::RaceManager* race = StartRunningRace();
  for (auto _ : state) race->Update();
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_RaceManagerUpdate)->Unit(benchmark::kNanosecond);

}  // namespace
