/*
 * Pays the timed bonus and starts the wait for the next one. GetReward picks the amount, starts
 * the delayed rating prompt and restarts the cooldown, while ApplyLook shows on the button whether
 * a bonus is ready.
 */
#include "timed_rewards/BonusReward.h"

#include "platform/animation.h"
#include "platform/data.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "progress/MenuManager.h"
#include "progress/RewardManager.h"
#include "services/RateUs.h"

namespace pt {

void BonusReward::ApplyLook(bool ready) {
  if (!buttonBunusReward) return;
  if (Animator* a = buttonBunusReward->GetComponent<Animator>()) a->setEnabled(ready);
  if (Button* b = buttonBunusReward->GetComponent<Button>()) b->interactable = ready;
}

void BonusReward::GetReward() {
  // A desk set in the scene data wins over the shared instance. With neither, the return comes
  // before ResetTime, so the bonus is not used up.
  MenuManager* desk = menuManager ? menuManager : MenuManager::Instance;
  if (!desk) {
    Log::Error("BonusReward: no coin desk to pay the bonus; nothing is paid");
    return;
  }
  // Taken offline, the first bonus pays 100 but leaves "FirstReward" unset, so the 500 still waits
  // for the next bonus taken online.
  if (Store::HasKey("FirstReward") || !Device::IsInternetReachable()) {
    StartCoroutine(WaitForSeconds());
    desk->RewardCoins(100);
  } else {
    desk->RewardCoins(500);
    StartCoroutine(WaitForSeconds());
    Store::SetInt("FirstReward", 1);
  }
  ResetTime();
}

Routine BonusReward::WaitForSeconds() {
  Log::Trace("Starting " + std::to_string(Time::unscaledTime()));
  // The pt:: is needed: inside this class the plain name means this routine itself.
  co_await pt::WaitForSeconds(5);
  RateUs* prompt = rateUs ? rateUs : RateUs::Instance;
  if (prompt) prompt->ShowRateUs();
  Log::Trace("Done " + std::to_string(Time::unscaledTime()));
}

PT_COMPONENT(BonusReward) {
  t.field("rateUs", &BonusReward::rateUs);
  t.field("rewardManager", &BonusReward::rewardManager);
  t.field("menuManager", &BonusReward::menuManager);
  t.field("buttonBunusReward", &BonusReward::buttonBunusReward);
  t.field("dailyTime", &BonusReward::dailyTime);
  t.field("time", &BonusReward::time);
  t.op("GetReward", &BonusReward::GetReward);
  t.op("ResetTime", &BonusReward::ResetTime);
}

}  // namespace pt
