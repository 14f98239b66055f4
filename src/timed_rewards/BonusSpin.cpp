/*
 * Runs a prize wheel that is unlocked by a rewarded video. StartSpin launches the Spinning
 * routine, which moves through two phases: `spin` holds the wheel at full speed and `stopspin`
 * lets it slow down. FixedUpdate turns those flags into motion. CheckSpin then finds the winning
 * segment and RewardCoins pays its price, called either by the routine at its end or by OnDisable
 * if the panel closes early.
 */
#include "timed_rewards/BonusSpin.h"

#include <algorithm>
#include <string>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/physics2d.h"
#include "platform/random.h"
#include "platform/rewarded_video.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "progress/CoinsManager.h"
#include "progress/MenuManager.h"
#include "progress/RewardManager.h"

namespace pt {

void BonusSpin::OnEnable() {
  Scene& scene = gameObject().scene();
  coinsManager = scene.FindObjectOfType<CoinsManager>(true);
  // The menu's own reward card serves the wheel unless the scene names another.
  if (!rewardManager) rewardManager = scene.FindObjectOfType<RewardManager>(true);
  if (!RewardPanel && MenuManager::Instance) RewardPanel = MenuManager::Instance->RewardPanel;
  if (Transform* t = transform().Find("Image/BuyPlay"))
    if (Button* b = t->gameObject().GetComponent<Button>()) b->interactable = true;
  spin = false;
  stopspin = false;
  (void)Store::GetInt("Spinned", 0);
}

void BonusSpin::OnDisable() {
  // A spin once started pays exactly once: a panel closed or a scene left mid-spin settles it
  // now, by where the wheel stands. (Hiding the panel ends the spinning routine.)
  if (!spin && !stopspin) return;
  // Cleared before paying, so nothing set off by the payment can settle the same spin again
  // through here.
  spin = false;
  stopspin = false;
  CheckSpin();
  OnSpin.Invoke();
}

void BonusSpin::StartSpin() {
  // Covers both phases, so a second video and a second routine cannot start while the wheel is
  // still slowing down.
  if (spin || stopspin) return;
  if (!RewardedVideo::IsReady()) {
    Log::Trace("BonusSpin: no rewarded video is loaded");
    return;
  }
  RewardedVideo::Show();
  StartCoroutine(Spinning());
}

void BonusSpin::FixedUpdate() {
  if (!rb) return;
  // Setting the speed at every physics step keeps it constant while spinning. Afterwards a
  // negative speed rises towards zero by about one unit per second; a positive one is left alone.
  if (spin) rb->angularVelocity = velocity;
  else if (stopspin && rb->angularVelocity < 0) rb->angularVelocity += Time::fixedDeltaTime();
}

Routine BonusSpin::Spinning() {
  Store::SetInt("Spinned", Mathf::SaturatingAdd(Store::GetInt("Spinned", 0), 1));
  spin = true;
  rb = wheel ? wheel->GetComponent<Rigidbody2D>() : nullptr;
  if (!rb) Log::Error("BonusSpin: the wheel has no Rigidbody2D; it will not turn");
  if (rb) rb->angularVelocity = velocity;
  if (spinSound) spinSound->Play();
  // The random extra of up to two seconds varies where the wheel ends: a `stoptime` of 3 gives a
  // spin of 3 to 5 seconds before the slowdown.
  co_await WaitForSeconds(stoptime + Random::Range(0.0f, 2.0f));
  spin = false;
  stopspin = true;
  co_await WaitForSeconds(3);
  // Must be cleared before the panel is hidden below. Hiding it runs OnDisable, which would take a
  // flag still set for an unpaid spin and pay again.
  stopspin = false;
  CheckSpin();
  OnSpin.Invoke();
  gameObject().SetActive(false);
}

// Finds the segment standing highest on the wheel, or -1 if there is none. Empty entries are
// skipped but the others keep their index, because it also selects the price.
int BonusSpin::Winner() const {
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(boosts.size()); ++i)
    if (boosts[i]) order.push_back(i);
  if (order.empty()) return -1;
  auto x = [this](int i) { return boosts[i]->transform().position().x; };
  auto y = [this](int i) { return boosts[i]->transform().position().y; };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x(a) > x(b); });
  // The second sort decides, and being stable it keeps the first one's order for equal heights, so
  // the segment further right wins a tie. With segments at (1,5), (3,5) and (9,2), the first sort
  // gives 2, 1, 0 and the second 1, 0, 2, so segment 1 wins.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return y(a) > y(b); });
  return order.front();
}

void BonusSpin::CheckSpin() {
  const int winner = Winner();
  if (winner < 0) {
    Log::Error("BonusSpin: the wheel has no prize segments; nothing is paid");
    return;
  }
  // The two lists are filled separately in scene data, so a wheel with more segments than prices
  // is caught here instead of reading past the end.
  if (winner >= static_cast<int>(spinPrice.size())) {
    Log::Error("BonusSpin: segment " + std::to_string(winner) + " has no entry in 'spinPrice'; nothing is paid");
    return;
  }
  RewardCoins(spinPrice[static_cast<size_t>(winner)]);
  std::string label;
  // Only the first text found is used, and only for the log; the payment does not depend on it.
  for (Text* t : boosts[static_cast<size_t>(winner)]->GetComponentsInChildren<Text>(true)) {
    label = t->content;
    break;
  }
  Log::Trace(label);
}

void BonusSpin::RewardCoins(int cc) {
  // A spin settled while its scene is unloading pays into the save; the screen parts may be gone.
  if (coinsManager && !coinsManager->destroyed()) coinsManager->CoinsAnimate(cc);
  coinsint = Mathf::SaturatingAdd(Store::GetInt("coins"), cc);
  // The balance is read and stored whether or not the screen parts exist, so the prize is kept
  // even when there is nothing left to show it on.
  Store::SetInt("coins", coinsint);
  if (RewardPanel && !RewardPanel->destroyed()) RewardPanel->SetActive(true);
  if (rewardManager && !rewardManager->destroyed())
    rewardManager->SetPurshase("coins", "+" + std::to_string(cc) + "coins");
}

PT_COMPONENT(BonusSpin) {
  t.field("RewardPanel", &BonusSpin::RewardPanel);
  t.field("rewardManager", &BonusSpin::rewardManager);
  t.field("coinsint", &BonusSpin::coinsint);
  t.field("wheel", &BonusSpin::wheel);
  t.field("spin", &BonusSpin::spin);
  t.field("stopspin", &BonusSpin::stopspin);
  t.field("boosts", &BonusSpin::boosts);
  t.field("velocity", &BonusSpin::velocity);
  t.field("stoptime", &BonusSpin::stoptime);
  t.field("spinPrice", &BonusSpin::spinPrice);
  t.field("OnSpin", &BonusSpin::OnSpin);
  t.field("spinSound", &BonusSpin::spinSound);
  t.op("StartSpin", &BonusSpin::StartSpin);
}

}  // namespace pt
