// The menu's timed treats, headless: a steady menu frame with the four cooldowns, the daily gift
// and a hundred pending reminders (the countdowns redrawn, the due check made), one frame of the
// prize wheel turning, and scheduling one reminder (which writes the pending list into the save).
#include <benchmark/benchmark.h>

#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"
#include "timed_rewards/BonusSpin.h"
#include "timed_rewards/ReminderController.h"

namespace {

constexpr float kFrame = 1.0f / 60;

void OpenMenu(int reminders) {
  pt::Log::SetSink(nullptr);
  pt::Log::SetCaptureEnabled(false);
  pt::Runtime::Init(pt::RuntimeOptions{});
  pt::Clock::Pin(pt::Clock::TicksFromDate(2026, 12, 22, 9, 0, 0));
  pt::Store::SetInt("Miaselected", 1);
  pt::Store::SetInt("privacy", 1);
  pt::Store::SetInt("firsttuto", 1);
  pt::SceneManager::LoadScene("home");
  for (int i = 0; i < 10; ++i) pt::Runtime::Frame(kFrame);
  auto* reminders_ = pt::Runtime::scene().FindObjectOfType<pt::ReminderController>(true);
  for (int i = 0; reminders_ && i < reminders; ++i) reminders_->Coin(600.0f + float(i));
}

void BM_MenuFrameWithTimers(benchmark::State& state) {
  OpenMenu(100);
  for (auto _ : state) pt::Runtime::Frame(kFrame);
  state.counters["pending"] = double(pt::Notifications::pending().size());
  pt::Clock::UseSystemClock();
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_MenuFrameWithTimers)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameWheelTurning(benchmark::State& state) {
  OpenMenu(0);
  pt::RewardedVideo::SetScripted(true);
  auto* spin = pt::Runtime::scene().FindObjectOfType<pt::BonusSpin>(true);
  if (!spin) {
    state.SkipWithError("the menu has no prize wheel");
    return;
  }
  spin->gameObject().SetActive(true);
  spin->stoptime = 1.0e6f;  // stays driven for the whole measurement
  spin->StartSpin();
  for (auto _ : state) pt::Runtime::Frame(kFrame);
  pt::RewardedVideo::SetScripted(false);
  pt::Clock::UseSystemClock();
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_MenuFrameWheelTurning)->Unit(benchmark::kMicrosecond);

void BM_ScheduleReminder(benchmark::State& state) {
  OpenMenu(static_cast<int>(state.range(0)));
  auto* reminders = pt::Runtime::scene().FindObjectOfType<pt::ReminderController>(true);
  for (auto _ : state) {
    state.PauseTiming();
    pt::Runtime::Init(pt::RuntimeOptions{});
    OpenMenu(static_cast<int>(state.range(0)));
    reminders = pt::Runtime::scene().FindObjectOfType<pt::ReminderController>(true);
    state.ResumeTiming();
    reminders->Coin(180);
  }
  pt::Clock::UseSystemClock();
  pt::Runtime::Shutdown();
}
BENCHMARK(BM_ScheduleReminder)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
