// One reward grant as the hub pays it: the balance write, 20 coin flights and CalculLevel(20),
// in the frame that carries it, with the fly-in pools already made. Reports the time and the
// heap allocations of the grant call and of its whole frame, and of the frame 1.5 s later that
// redraws the level bar (and, with a level gained, shows the popup).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "progress/CoinsManager.h"
#include "progress/LevelManager.h"

namespace {

// Counts every allocation made while `g_counting` is set.
bool g_counting = false;
long g_allocations = 0;

void* Allocate(std::size_t n) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t n, std::align_val_t a) {
  if (g_counting) ++g_allocations;
  const std::size_t align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60;

// A hub-like scene: the fly-in layer, a CoinsManager with pools of 20 and a LevelManager with
// its labels, bar and popup.
struct GrantScene {
  std::unique_ptr<pt::Scene> scene;
  pt::CoinsManager* coins = nullptr;
  pt::LevelManager* levels = nullptr;

  GrantScene() {
    pt::RuntimeOptions o;
    o.seed = 3;
    pt::Runtime::Init(o);
    pt::Log::SetSink(nullptr);
    scene = std::make_unique<pt::Scene>("bench", true);
    pt::Scene::SetCurrent(scene.get());
    pt::GameObject* canvas = Ui("Canvas", nullptr);
    canvas->AddComponent<pt::Canvas>();
    pt::GameObject* fly = Ui("Fly", canvas);
    pt::GameObject* coinTarget = Ui("CoinIcon", canvas);
    pt::GameObject* starTarget = Ui("LevelBadge", canvas);
    pt::GameObject* managers = scene->CreateObject("Managers");
    coins = managers->AddComponent<pt::CoinsManager>();
    coins->canvas = fly;
    coins->maxCoins = 20;
    coins->animatedCoinPrefab = pt::Resources::LoadTemplate("templates/ui/FlyingCoin.json");
    coins->animatedstarPrefab = pt::Resources::LoadTemplate("templates/ui/FlyingStar.json");
    coins->targetPositioncoins = coinTarget;
    coins->targetPositionStar = starTarget;
    coins->minAnimDuration = 0.6f;
    coins->maxAnimDuration = 1.1f;
    levels = managers->AddComponent<pt::LevelManager>();
    levels->levelText = Ui("Level", canvas)->AddComponent<pt::Text>();
    levels->levelText2 = Ui("Level2", canvas)->AddComponent<pt::Text>();
    levels->slidelevel = Ui("XPBar", canvas)->AddComponent<pt::Slider>();
    levels->LevelPopUp = Ui("LevelPopUp", canvas);
    levels->LevelPopUp->SetActive(false);
    levels->coins = Ui("Coins", levels->LevelPopUp);
    pt::LevelObjectUnlocked entry;
    for (int i = 0; i < 3; ++i) {
      levels->imageLevel.push_back(Ui("Slot", levels->LevelPopUp)->AddComponent<pt::Image>());
      entry.image.push_back(pt::Resources::LoadSprite("Sprites/hat"));
    }
    levels->levelObjectUnlocked.assign(2, entry);
    scene->Awaken();
    scene->Frame(kFrame);
  }
  ~GrantScene() {
    scene->Unload();
    scene.reset();
    pt::Runtime::Shutdown();
  }

  pt::GameObject* Ui(const char* name, pt::GameObject* parent) {
    pt::GameObject* o = scene->CreateObject(name, parent ? &parent->transform() : nullptr);
    o->AddComponent<pt::RectTransform>();
    return o;
  }

  // Starts each grant from the same progress, with every fly-in idle and no redraw pending.
  void Settle(int xp) {
    while (coins->inFlight() > 0 || scene->routineCount() > 0) scene->Frame(kFrame);
    levels->LevelPopUp->SetActive(false);
    pt::Store::SetInt("level", 1);
    pt::Store::SetInt("xp", xp);
    levels->InitLevel();
    scene->Frame(kFrame);
  }

  // Out of line so that profiles show the grant as one entry.
  [[gnu::noinline]] void Grant() {
    pt::Store::SetInt("coins", pt::Store::GetInt("coins") + 100);
    coins->CoinsAnimate(20);
    levels->CalculLevel(20);
  }
};

// range(0): the XP before the grant; 0 gains nothing, 90 gains a level (and a popup later).
void BM_RewardGrant(benchmark::State& state) {
  GrantScene s;
  const int xpBefore = static_cast<int>(state.range(0));
  s.Settle(xpBefore);  // warms the routine frame list, the tween list and the store's nodes
  s.Grant();
  long callAllocs = 0, frameAllocs = 0, redrawAllocs = 0;
  double redrawSeconds = 0;
  for (auto _ : state) {
    s.Settle(xpBefore);

    // Timed by hand: only the grant and the rest of its frame count, not the settling.
    const auto t0 = Clock::now();
    g_allocations = 0;
    g_counting = true;
    s.Grant();
    g_counting = false;
    callAllocs += g_allocations;
    g_allocations = 0;
    g_counting = true;
    s.scene->Frame(kFrame);
    g_counting = false;
    frameAllocs += g_allocations;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());

    // The redraw lands in the frame where the 1.5 s wait ends.
    while (s.scene->routineCount() > 0) {
      g_allocations = 0;
      const auto r0 = Clock::now();
      g_counting = true;
      s.scene->Frame(kFrame);
      g_counting = false;
      if (s.scene->routineCount() == 0) {
        redrawAllocs += g_allocations;
        redrawSeconds += std::chrono::duration<double>(Clock::now() - r0).count();
      }
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["allocs_in_grant_call"] = static_cast<double>(callAllocs) / n;
  state.counters["allocs_in_rest_of_frame"] = static_cast<double>(frameAllocs) / n;
  state.counters["allocs_in_redraw_frame"] = static_cast<double>(redrawAllocs) / n;
  state.counters["redraw_frame_us"] = redrawSeconds / n * 1e6;
}
BENCHMARK(BM_RewardGrant)->Arg(0)->Arg(90)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The grant call alone: the balance write, the 20 flights started and the XP stored.
void BM_RewardGrantCall(benchmark::State& state) {
  GrantScene s;
  s.Settle(0);
  s.Grant();
  for (auto _ : state) {
    s.Settle(0);
    const auto t0 = Clock::now();
    s.Grant();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}
BENCHMARK(BM_RewardGrantCall)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

// Showing and hiding one idle pooled coin, which every flight does once each way: the cost that
// the scene layer adds to a flight on its own.
void BM_ShowAndHidePooledCoin(benchmark::State& state) {
  GrantScene s;
  pt::GameObject* coin = s.coins->canvas->transform().GetChild(0)->gameObject().Ref().get();
  long allocs = 0;
  for (auto _ : state) {
    g_allocations = 0;
    g_counting = true;
    coin->SetActive(true);
    coin->SetActive(false);
    g_counting = false;
    allocs += g_allocations;
  }
  state.counters["allocs_per_show_and_hide"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShowAndHidePooledCoin);

}  // namespace
