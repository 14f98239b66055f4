// Street characters walking their circuits in the town, headless: navigation, avoidance of each
// other and the player, trigger contacts with waypoints, fences and areas, animation and limb
// poses. Extra walkers are copies of the town's own street characters, put on a loop of
// waypoints round the town so they never reach its end while measured.
// Budget: at most 3 µs per character-frame at 1,000 characters, linear from 30 up. Also the
// bake of the town's navigation mesh (budget 100 ms), and leaving the town with its crowd.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "characters/AICharacter.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/store.h"

namespace {

constexpr float kFrame = 1.0f / 60;

void OpenTown() {
  pt::Log::SetSink(nullptr);
  pt::Log::SetCaptureEnabled(false);
  pt::Runtime::Init(pt::RuntimeOptions{});
  pt::Store::SetInt("Miaselected", 1);
  pt::SceneManager::LoadScene("town");
  // The school would call everyone in after a minute; the walk is what is measured.
  if (pt::GameObject* clock = pt::Runtime::scene().Find("Town/School/Classroom/SchoolClock")) clock->SetActive(false);
  pt::Runtime::Frame(kFrame);
}

// A loop of waypoints round the town, clear of the houses.
std::vector<pt::GameObject*> Loop() {
  const pt::Template* wp = pt::Resources::LoadTemplate("templates/town/waypoint.json");
  std::vector<pt::GameObject*> loop;
  pt::Scene& scene = pt::Runtime::scene();
  const float corners[][2] = {{-38, -40}, {38, -40}, {39, 40}, {-38, 40}};
  for (int lap = 0; lap < 4; ++lap)
    for (int side = 0; side < 4; ++side) {
      const float* a = corners[side];
      const float* b = corners[(side + 1) % 4];
      for (int k = 0; k < 6; ++k) {
        const float t = static_cast<float>(k) / 6;
        pt::Vector3 p{a[0] + (b[0] - a[0]) * t, 0, a[1] + (b[1] - a[1]) * t};
        pt::Vector3 on;
        if (!pt::NavMesh::SamplePosition(p, on, 3)) continue;
        loop.push_back(scene.Instantiate(*wp->root(), on, pt::Quaternion::identity()));
      }
    }
  return loop;
}

// A spot on the walkable mesh somewhere in the town; false when a good many tries found none (a
// town without its mesh), so a broken town ends the bench instead of spinning forever.
bool RandomSpot(pt::Vector3& at) {
  for (int tries = 0; tries < 1000; ++tries)
    if (pt::NavMesh::SamplePosition({pt::Random::Range(-40.f, 40.f), 0, pt::Random::Range(-40.f, 40.f)}, at, 0.5f))
      return true;
  return false;
}

// Returns how many walkers it put down.
int Spawn(int count, int warmFrames = 60) {
  const char* looks[] = {"Poppy", "Milo", "Luna", "Tiko", "Bea", "Kai"};
  std::vector<pt::GameObject*> loop = Loop();
  pt::Scene& scene = pt::Runtime::scene();
  pt::Random::InitState(7);
  int made = 0;
  for (int i = 0; i < count && loop.size() >= 4; ++i) {
    const pt::Template* tpl =
        pt::Resources::LoadTemplate(std::string("templates/characters/street/") + looks[i % 6] + ".json");
    pt::Vector3 at;
    if (!tpl || !RandomSpot(at)) break;
    pt::GameObject* o = scene.Instantiate(*tpl->root(), at, pt::Quaternion::identity());
    auto* ai = o->GetComponent<pt::AICharacter>();
    // Start the loop at a waypoint of its own, so the field spreads round it.
    const size_t first = static_cast<size_t>(i) % (loop.size() / 4);
    ai->targetrace.assign(loop.begin() + static_cast<long>(first), loop.end());
    ++made;
  }
  for (int i = 0; i < warmFrames; ++i) pt::Runtime::Frame(kFrame);  // everyone under way
  return made;
}

// Kept out of line so a profiler can count the measured frames alone (callgrind's
// --toggle-collect=*TimedFrame*), without the town's load and the walkers' first paths.
[[gnu::noinline]] void TimedFrame() { pt::Runtime::Frame(kFrame); }

void BM_TownStreetCharacters(benchmark::State& state) {
  OpenTown();
  const int extra = static_cast<int>(state.range(0));
  const int made = Spawn(extra);
  if (made < extra) state.SkipWithError("the town has no walkable mesh to put the walkers on");
  const int walkers = made + 6;
  for (auto _ : state) TimedFrame();
  state.counters["characters"] = walkers;
  state.counters["per_character_frame"] =
      benchmark::Counter(walkers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  pt::Runtime::Shutdown();
}
// The town's own six plus extra walkers: 30, 100, 300 and 1,000 in all. Every run measures the
// same five seconds of walking: a frame's cost depends on where the walkers are on their loop, so
// runs of different lengths would not measure the same thing.
BENCHMARK(BM_TownStreetCharacters)
    ->Arg(24)
    ->Arg(94)
    ->Arg(294)
    ->Arg(994)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// Leaving the town with its crowd: every object, component and world entry goes. What one
// character costs must not grow with the crowd.
void BM_TownTeardown(benchmark::State& state) {
  int walkers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    OpenTown();
    walkers = Spawn(static_cast<int>(state.range(0)), 2) + 6;
    state.ResumeTiming();
    pt::Runtime::Shutdown();
  }
  state.counters["characters"] = walkers;
  state.counters["per_character"] =
      benchmark::Counter(walkers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TownTeardown)->Arg(94)->Arg(994)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TownNavMeshBake(benchmark::State& state) {
  OpenTown();
  for (auto _ : state) pt::NavMesh::Rebuild();
  state.counters["polygons"] = pt::NavMesh::polygonCount();
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_TownNavMeshBake)->Unit(benchmark::kMillisecond);



}  // namespace
