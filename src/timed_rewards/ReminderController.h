#pragma once
// Schedules the reminders that tell a player who closed the game that the fashion show, the style
// challenge or a coin reward is waiting again. Each call adds one notification, so many minutes
// after now, on "game_channel0"; nothing earlier is replaced.
#include <cstdint>

#include "platform/scene.h"
#include "timed_rewards/ReminderRecord.h"

namespace pt {

class NotificationScheduler;

class ReminderController : public Component {
 public:
  NotificationScheduler* console = nullptr;
  ReminderRecord fashionitemsData;
  ReminderRecord challangeitemsData;
  ReminderRecord coinsitemsData;

  void Fashion(float TimeInMinutes);
  void Chalange(float TimeInMinutes);
  void Coin(float TimeInMinutes);

  // Now plus the minutes, fractions included. A delay that is not a number, or below zero, means
  // now; one past the clock's range stops at its end.
  static uint64_t DeliveryTicks(uint64_t now, float minutes);

 private:
  void Send(const ReminderRecord& record, float minutes);
};

}  // namespace pt
