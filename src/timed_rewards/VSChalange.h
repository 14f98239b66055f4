#pragma once
// The style challenge's cooldown: the challenge button comes alive with its ready badge when the
// cooldown is over, and each restart of the cooldown schedules a reminder for its end.
#include "timed_rewards/CooldownTimer.h"

namespace pt {

class ReminderController;

class VSChalange : public CooldownTimer {
 public:
  ReminderController* gameController = nullptr;
  GameObject* buttonVS = nullptr;
  GameObject* MessageReady = nullptr;

 protected:
  const char* flagKey() const override { return "VSChalange"; }
  const char* timeKey() const override { return "VS"; }
  void Opening() override;
  void OnReset() override;
  void ApplyLook(bool ready) override;
};

}  // namespace pt
