#pragma once
// The seven-day calendar. A week starts the first time the calendar's scene opens and is cut into
// seven day windows from that moment; in each window that day's gift can be collected once, for a
// rewarded video. Days 1 to 6 pay coins (days 4 to 6 also unlock a friend); day 7 unlocks the last
// friend and clears the week, and the next opening starts a new one. A missed window is lost.
//
// Game rule: the day follows from the local clock alone, counted down from `time` seconds at the
// start of the week; a clock set back before that start lands in day 7.
// Game decision: once day 7 is collected nothing more is offered until the scene opens again, so
// the cleared week cannot pay day 7 twice.
#include <cstdint>

#include "platform/scene.h"

namespace pt {

class Button;
class MenuManager;
class ReminderController;
class RewardManager;
class Text;
class Vozad;

class DailyGift : public Component {
 public:
  ReminderController* gameController = nullptr;
  Vozad* kawiii = nullptr;
  RewardManager* rewardManager = nullptr;
  MenuManager* menuManager = nullptr;
  GameObject* buttonDailyReward = nullptr;
  uint64_t lasttime = 0;
  uint64_t timesaved = 0;
  Text* dailyTime = nullptr;
  float time = 10800;  // the week's length in seconds
  int day = 0;         // 1 to 7: the window the clock is in; 0 after day 7 was collected
  GameObject* day1_item = nullptr;
  GameObject* day2_item = nullptr;
  GameObject* day3_item1 = nullptr;
  GameObject* day4_item = nullptr;
  GameObject* day5_item = nullptr;
  GameObject* day6_item = nullptr;
  GameObject* day7_item = nullptr;
  GameObject* day1_mark = nullptr;
  GameObject* day2_mark = nullptr;
  GameObject* day3_mark1 = nullptr;
  GameObject* day4_mark = nullptr;
  GameObject* day5_mark = nullptr;
  GameObject* day6_mark = nullptr;
  GameObject* day7_mark = nullptr;
  Button* btnCollect = nullptr;
  GameObject* calendarPanel = nullptr;  // shown by ShowCalendar

  void Start() override;
  void Update() override;

  void ShowCalendar();  // shows the calendar panel and marks the days before today
  void Collected();
  void deletedatta();

  // The day window of `left` seconds before the end of the week: 1 to 7, or 0 for none yet.
  static int DayOf(float left);

 private:
  void StartWeek();
  void ScheduleWeek();
  void SetOffer(bool offered);
  GameObject* Mark(int d) const;
  bool cleared_ = false;
};

}  // namespace pt
