/*
 * Works out from the saved start of the week which day's gift is on offer, and pays it. Start
 * loads or creates that moment, Update turns the seconds left into a day on each frame, and
 * Collected acts on the `day` Update left behind. A 0 or 1 under "day1" to "day7" in the save
 * decides whether the collect button shows. Collecting day 7 wipes the week, and `cleared_` then
 * holds back further offers.
 */
#include "timed_rewards/DailyGift.h"

#include <string>

#include "platform/animation.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/rewarded_video.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "progress/MenuManager.h"
#include "progress/RewardManager.h"
#include "timed_rewards/CooldownTimer.h"
#include "timed_rewards/ReminderController.h"
#include "wardrobe/Vozad.h"

namespace pt {
namespace {

// Indexed by day - 1, so day 3 pays 500. Day 7 pays no coins, and Collected never reads its 0.
constexpr int kDayCoins[7] = {100, 200, 500, 1000, 2000, 5000, 0};
// Minutes ahead for the week's coin reminders: one near each new day and one near its end.
constexpr float kReminderMinutes[7] = {10046, 8611, 7176, 5741, 4306, 2871, 1436};

std::string DayKey(int d) { return "day" + std::to_string(d); }

void Show(GameObject* o) {
  if (o) o->SetActive(true);
}

}  // namespace

// The first matching line wins, so the thresholds must stay in falling order. 600000 seconds left
// is not above 602800 but is above 516800, which gives day 1; exactly 86000 gives day 7. Day 7 has
// no lower bound: a negative count, after the week's end, still lands in it.
int DailyGift::DayOf(float left) {
  if (left > 602800) return 0;
  if (left > 516800) return 1;
  if (left > 430800) return 2;
  if (left > 344800) return 3;
  if (left > 258800) return 4;
  if (left > 172800) return 5;
  if (left > 86000) return 6;
  return 7;
}

// Gives null outside 1 to 7, which Show accepts, so callers need no range check.
GameObject* DailyGift::Mark(int d) const {
  GameObject* const marks[7] = {day1_mark, day2_mark, day3_mark1, day4_mark, day5_mark, day6_mark, day7_mark};
  return d >= 1 && d <= 7 ? marks[d - 1] : nullptr;
}

void DailyGift::ScheduleWeek() {
  if (!gameController) return;
  for (float minutes : kReminderMinutes) gameController->Coin(minutes);
}

// Start tests only whether "dailyrewards" exists, not its value. `lasttime` is not set here; Start
// reads it back or copies `timesaved`.
void DailyGift::StartWeek() {
  Store::SetInt("dailyrewards", 0);
  timesaved = Clock::NowTicks();
  Store::SetString("daily", Clock::TicksText(timesaved));
  ScheduleWeek();
}

void DailyGift::Start() {
  Scene& scene = gameObject().scene();
  // Has to be found before StartWeek runs, because ScheduleWeek does nothing without it.
  if (!gameController) gameController = scene.FindObjectOfType<ReminderController>(true);
  if (!kawiii) kawiii = scene.FindObjectOfType<Vozad>(true);
  if (!menuManager) menuManager = scene.FindObjectOfType<MenuManager>(true);
  if (!rewardManager) rewardManager = scene.FindObjectOfType<RewardManager>(true);
  if (!Store::HasKey("dailyrewards")) StartWeek();
  const std::string stored = Store::GetString("daily");
  if (!Clock::ParseTicks(stored, lasttime)) {
    // A broken start must not hand out day 7: the week starts again from now.
    Log::Error("DailyGift: the stored \"daily\" '" + stored + "' is not a tick count; a new week starts");
    StartWeek();
    lasttime = timesaved;
  }
  Update();
}

// Update calls this on every frame, so the button is switched only when its state differs.
void DailyGift::SetOffer(bool offered) {
  if (btnCollect && btnCollect->gameObject().activeSelf() != offered) btnCollect->gameObject().SetActive(offered);
  if (buttonDailyReward)
    if (Animator* a = buttonDailyReward->GetComponent<Animator>()) a->setEnabled(offered);
}

void DailyGift::Update() {
  const float left = time - CooldownTimer::ElapsedSeconds(lasttime, Clock::NowTicks());
  if (dailyTime) dailyTime->setText(CooldownTimer::CountdownText(left));
  const int d = DayOf(left);
  // After day 7 `lasttime` still holds the old week and deletedatta has put "day7" back to 0, so
  // without `cleared_` the gift would be offered again.
  if (cleared_ || d == 0) {
    SetOffer(false);
    return;
  }
  day = d;
  SetOffer(Store::GetInt(DayKey(d)) == 0);
}

void DailyGift::ShowCalendar() {
  Show(calendarPanel);
  for (GameObject* item : {day1_item, day2_item, day4_item, day5_item, day6_item, day7_item}) Show(item);
  // With `day` at 4 this marks days 1 to 3, whether or not their gifts were collected.
  for (int d = 1; d < day && d <= 7; ++d) Show(Mark(d));
  if (day >= 2 && day <= 7) Log::Trace(DayKey(day));
  if (btnCollect) btnCollect->gameObject().SetActive(true);
  Update();  // a day already collected keeps its collect button hidden
}

void DailyGift::Collected() {
  if (!RewardedVideo::IsReady()) {
    Log::Trace("DailyGift: no rewarded video is loaded");
    return;
  }
  RewardedVideo::Show();
  if (day >= 1 && day <= 6) {
    const std::string key = DayKey(day);
    // The stored flag, not the button's state, keeps a second call in the same window from paying
    // again.
    if (Store::GetInt(key) == 0) {
      if (menuManager) menuManager->RewardCoins(kDayCoins[day - 1]);
      else Log::Error("DailyGift: no coin desk to pay day " + std::to_string(day));
      Store::SetInt(key, 1);
      if (day == 4) Vozad::Unlock(Vozad::Friend::Noako);
      if (day == 5) Vozad::Unlock(Vozad::Friend::Eri);
      if (day == 6) Vozad::Unlock(Vozad::Friend::Hoshi);
      Show(Mark(day));
    }
  } else if (day == 7 && Store::GetInt("day7") == 0) {
    Store::SetInt("day7", 1);
    Show(day7_mark);
    if (menuManager) Show(menuManager->RewardPanel);
    if (rewardManager) {
      Show(&rewardManager->gameObject());
      rewardManager->SetPurshase("Bears", "kawaii has unlocked");
    }
    Vozad::Unlock(Vozad::Friend::Vozad);
    // Also puts the "day7" flag written above back to 0. Removing "dailyrewards" is what makes the
    // next Start begin a new week.
    deletedatta();
    day = 0;
    cleared_ = true;
    SetOffer(false);
  }
  if (btnCollect) btnCollect->gameObject().SetActive(false);
}

void DailyGift::deletedatta() {
  Store::DeleteKey("dailyrewards");
  Store::DeleteKey("daily");
  for (int d = 1; d <= 7; ++d) Store::SetInt(DayKey(d), 0);
  ScheduleWeek();
}

// `lasttime` and `timesaved` are not registered: they come from the save and the clock.
PT_COMPONENT(DailyGift) {
  t.field("gameController", &DailyGift::gameController);
  t.field("kawiii", &DailyGift::kawiii);
  t.field("rewardManager", &DailyGift::rewardManager);
  t.field("menuManager", &DailyGift::menuManager);
  t.field("buttonDailyReward", &DailyGift::buttonDailyReward);
  t.field("dailyTime", &DailyGift::dailyTime);
  t.field("time", &DailyGift::time);
  t.field("day", &DailyGift::day);
  t.field("day1_item", &DailyGift::day1_item);
  t.field("day2_item", &DailyGift::day2_item);
  t.field("day3_item1", &DailyGift::day3_item1);
  t.field("day4_item", &DailyGift::day4_item);
  t.field("day5_item", &DailyGift::day5_item);
  t.field("day6_item", &DailyGift::day6_item);
  t.field("day7_item", &DailyGift::day7_item);
  t.field("day1_mark", &DailyGift::day1_mark);
  t.field("day2_mark", &DailyGift::day2_mark);
  t.field("day3_mark1", &DailyGift::day3_mark1);
  t.field("day4_mark", &DailyGift::day4_mark);
  t.field("day5_mark", &DailyGift::day5_mark);
  t.field("day6_mark", &DailyGift::day6_mark);
  t.field("day7_mark", &DailyGift::day7_mark);
  t.field("btnCollect", &DailyGift::btnCollect);
  t.field("calendarPanel", &DailyGift::calendarPanel);
  t.op("ShowCalendar", &DailyGift::ShowCalendar);
  t.op("Collected", &DailyGift::Collected);
  t.op("deletedatta", &DailyGift::deletedatta);
}

}  // namespace pt
