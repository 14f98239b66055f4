#pragma once
// The timed coin bonus: once per cooldown the bonus button pays coins through the menu's coin
// desk, 500 the first time it is taken online and 100 after that (or offline), and five seconds
// later asks the rate-us prompt whether it may show.
#include "platform/routine.h"
#include "timed_rewards/CooldownTimer.h"

namespace pt {

class MenuManager;
class RateUs;
class RewardManager;

class BonusReward : public CooldownTimer {
 public:
  RateUs* rateUs = nullptr;
  RewardManager* rewardManager = nullptr;
  MenuManager* menuManager = nullptr;
  GameObject* buttonBunusReward = nullptr;

  void GetReward();
  Routine WaitForSeconds();

 protected:
  const char* flagKey() const override { return "bonusrewards"; }
  const char* timeKey() const override { return "bonus"; }
  void ApplyLook(bool ready) override;
};

}  // namespace pt
