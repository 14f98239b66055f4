#pragma once
// The fashion show's cooldown. A fresh player finds the show ready at once, and it stays ready
// until the first-run hint has been shown ("firsttuto"); after each show it waits ten minutes.
// Every start of the cooldown schedules a reminder for the moment the show is ready.
#include "timed_rewards/CooldownTimer.h"

namespace pt {

class ReminderController;

class Fashion : public CooldownTimer {
 public:
  ReminderController* gameController = nullptr;
  GameObject* buttonVS = nullptr;
  GameObject* MessageReady = nullptr;

 protected:
  const char* flagKey() const override { return "Fashion"; }
  const char* timeKey() const override { return "Fs"; }
  void Opening() override;
  void OnFirstRun() override;
  void OnReset() override;
  bool ForcedReady() const override;
  void ApplyLook(bool ready) override;
};

}  // namespace pt
