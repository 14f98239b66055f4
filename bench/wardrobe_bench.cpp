// The wardrobe, headless: the travel from the menu into the dress-up room (six characters and an
// outfit on the stand; budget: a scene change under 0.15 s), a steady frame of the room, and a
// sticker board full of copies, twenty placed and one dragged across it.
#include <benchmark/benchmark.h>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "town/LevelLoader.h"
#include "wardrobe/DragDrop.h"

namespace {

constexpr float kFrame = 1.0f / 60;

void Quiet() {
  pt::Log::SetSink(nullptr);
  pt::Log::SetCaptureEnabled(false);
  pt::Runtime::Init(pt::RuntimeOptions{});
}

void BM_MenuToWardrobeFirstFrame(benchmark::State& state) {
  Quiet();
  for (auto _ : state) {
    state.PauseTiming();
    pt::SceneManager::LoadScene("home");
    pt::Runtime::Frame(kFrame);
    pt::LevelLoader* loader = pt::Runtime::scene().FindObjectOfType<pt::LevelLoader>(true);
    state.ResumeTiming();
    loader->LoadLevel(pt::SceneManager::IndexOf("wardrobe"));
    while (pt::Runtime::scene().name() != "wardrobe") pt::Runtime::Frame(kFrame);
    pt::Runtime::Frame(kFrame);  // the room's first frame
  }
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_MenuToWardrobeFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WardrobeFrame(benchmark::State& state) {
  Quiet();
  pt::SceneManager::LoadScene("wardrobe");
  for (int i = 0; i < 10; ++i) pt::Runtime::Frame(kFrame);
  for (auto _ : state) pt::Runtime::Frame(kFrame);
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_WardrobeFrame)->Unit(benchmark::kMicrosecond);

void BM_FullStickerBoardDrag(benchmark::State& state) {
  Quiet();
  pt::SceneManager::LoadScene("stickers");
  pt::Runtime::Frame(kFrame);
  auto* board = pt::Runtime::scene().FindObjectOfType<pt::DragDrop>();
  for (int i = 0; i < pt::DragDrop::kCapacity; ++i) board->SelectItem(i % 6);
  pt::Runtime::Frame(kFrame);
  pt::GameObject* top = pt::Runtime::scene().Find("Canvas/Board/Stickers/Heart");
  pt::Vector2 at;
  pt::EventSystem::ScreenCenterOf(*top, at);
  pt::EventSystem::PointerDown(at, 5);
  float dx = 1;
  for (auto _ : state) {
    at.x += dx;
    if (at.x > 900 || at.x < 500) dx = -dx;
    pt::EventSystem::PointerMove(at, 5);
    pt::Runtime::Frame(kFrame);
  }
  pt::EventSystem::PointerCancel(5);
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_FullStickerBoardDrag)->Unit(benchmark::kMicrosecond);

}  // namespace
