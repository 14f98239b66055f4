#pragma once
// The spin wheel's cooldown: its button shows only while no cooldown runs, and every start of the
// cooldown schedules a coin reminder for the moment it ends.
#include "timed_rewards/CooldownTimer.h"

namespace pt {

class ReminderController;

class SpineTime : public CooldownTimer {
 public:
  ReminderController* gameController = nullptr;
  GameObject* buttonVS = nullptr;

 protected:
  const char* flagKey() const override { return "SpineTime"; }
  const char* timeKey() const override { return "Spine"; }
  void Opening() override;
  void OnFirstRun() override;
  void OnReset() override;
  void ApplyLook(bool ready) override;
};

}  // namespace pt
