#include "progress/MenuManager.h"

#include <charconv>
#include <climits>
#include <string>
#include <string_view>

#include "platform/animation.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/rewarded_video.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "progress/CoinsManager.h"
#include "progress/RewardManager.h"

namespace pt {

MenuManager* MenuManager::Instance = nullptr;
Event MenuManager::buySystem;

namespace {

constexpr int kVideoCoins = 100;

void Show(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

}  // namespace

void MenuManager::Start() { EnsureStarted(); }

void MenuManager::EnsureStarted() {
  if (started_) return;
  started_ = true;
  Instance = this;
  coinsManager = gameObject().scene().FindObjectOfType<CoinsManager>(true);
  if (RewardButton) {
    attention_ = RewardButton->GetComponent<Animator>();
    if (!attention_) Log::Error("MenuManager: 'RewardButton' has no Animator for its attention animation");
  }
  // The scene's `coins` is the starting balance of a fresh save. A save whose first coins came
  // from a grant elsewhere keeps them and gets no starting balance on top.
  if (!Store::HasKey("coins"))
    Store::SetInt("coins", coins);
  else
    coins = Store::GetInt("coins");
  if (!coinsText) Log::Error("MenuManager '" + gameObject().name() + "': 'coinsText' is not set");
  if (!UnlockItemPannel) Log::Error("MenuManager '" + gameObject().name() + "': 'UnlockItemPannel' is not set");
}

void MenuManager::OnDestroy() {
  // Unlock handlers belong to the offer on this desk's panel; with the desk gone (the scene
  // unloading) they would unlock something at the next desk's purchase.
  buySystem.Clear();
  if (Instance == this) Instance = nullptr;
}

void MenuManager::Update() {
  if (coinsText) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, Store::GetInt("coins"));
    const std::string_view shown(buf, static_cast<size_t>(r.ptr - buf));
    if (coinsText->text() != shown) coinsText->setText(shown);
  }
  if (attention_) attention_->setEnabled(RewardedVideo::IsReady());
}

void MenuManager::GetItem(int price) {
  EnsureStarted();
  Log::Trace("GetItem " + std::to_string(price));
  // A new offer: whatever an earlier offer registered must not unlock along with this item.
  // The caller adds this item's handler right after we return.
  buySystem.Clear();
  if (price < 0) {
    Log::Error("MenuManager.GetItem: price " + std::to_string(price) + " is not a price; nothing is offered");
    return;
  }
  priceV = price;
  Show(UnlockItemPannel, true);
  Show(youhavegotanitem, false);
  ShowOffer();
}

void MenuManager::ShowOffer() {
  // Only one control at a time, so a second offer on an open panel never keeps the first
  // offer's buy control.
  const bool canBuy = coins >= priceV;
  const bool canWatch = !canBuy && RewardedVideo::IsReady();
  Show(buy, canBuy);
  Show(Reward, canWatch);
  Show(donthavecoins, !canBuy && !canWatch);
}

void MenuManager::Buyitems() {
  EnsureStarted();
  const int stored = Store::GetInt("coins");
  // Game decision: a purchase never takes more than the balance holds. The panel offers buy only
  // when the price is covered, but the stored balance can have moved since (or buy can be called
  // without an offer); then the panel shows what the balance allows instead.
  if (priceV < 0 || stored < priceV) {
    Log::Trace("Buyitems: " + std::to_string(stored) + " coins do not cover " + std::to_string(priceV));
    coins = stored;
    ShowOffer();
    return;
  }
  // Game decision: a purchase that would unlock nothing takes nothing and claims nothing.
  if (buySystem.empty()) {
    Log::Trace("Buyitems: nothing is waiting to be unlocked");
    Show(buy, false);
    return;
  }
  coins = stored - priceV;
  Store::SetInt("coins", coins);
  buySystem.Fire();
  Show(youhavegotanitem, true);
  Show(Reward, false);
  Show(buy, false);
  Show(donthavecoins, false);
  buySystem.Clear();
}

void MenuManager::ShowReward() {
  EnsureStarted();
  if (!RewardedVideo::IsReady()) {
    Log::Trace("ShowReward: no rewarded video ready");
    return;
  }
  RewardedVideo::Show();
  // Paid now; the end of the video is never awaited.
  Show(Reward, false);
  RewardCoins(kVideoCoins);
  // Game decision: after the video the offer is weighed again with the new balance, and the
  // item's unlock handler stays registered, so buying now unlocks the item that was tapped.
  // With no offer open (the menu's own video button) there is nothing to weigh.
  if (!UnlockItemPannel || UnlockItemPannel->activeSelf()) ShowOffer();
}

void MenuManager::ResetUnlockItemPannel() {
  Show(UnlockItemPannel, false);
  Show(Reward, false);
  Show(buy, false);
  Show(donthavecoins, false);
  Show(youhavegotanitem, false);
  // Game decision: an offer ends with its panel; its handler must not run at a later purchase.
  buySystem.Clear();
}

void MenuManager::RewardCoins(int cc) {
  EnsureStarted();
  if (cc < 0) {
    Log::Error("MenuManager.RewardCoins: " + std::to_string(cc) + " coins is not a reward; nothing is paid");
    return;
  }
  if (coinsManager) coinsManager->CoinsAnimate(cc);
  coins = Mathf::SaturatingAdd(Store::GetInt("coins"), cc);
  Store::SetInt("coins", coins);
  Show(RewardPanel, true);
  if (rewardManager)
    rewardManager->SetPurshase("coins", "+" + std::to_string(cc) + "coins");
  else
    Log::Error("MenuManager '" + gameObject().name() + "': 'rewardManager' is not set");
}

PT_COMPONENT(MenuManager) {
  t.field("priceV", &MenuManager::priceV);
  t.field("UnlockItemPannel", &MenuManager::UnlockItemPannel);
  t.field("Reward", &MenuManager::Reward);
  t.field("buy", &MenuManager::buy);
  t.field("donthavecoins", &MenuManager::donthavecoins);
  t.field("youhavegotanitem", &MenuManager::youhavegotanitem);
  t.field("RewardButton", &MenuManager::RewardButton);
  t.field("rewardManager", &MenuManager::rewardManager);
  t.field("coinsText", &MenuManager::coinsText);
  t.field("coins", &MenuManager::coins);
  t.field("RewardPanel", &MenuManager::RewardPanel);
  t.op("GetItem", &MenuManager::GetItem);
  t.op("Buyitems", &MenuManager::Buyitems);
  t.op("ShowReward", &MenuManager::ShowReward);
  t.op("ResetUnlockItemPannel", &MenuManager::ResetUnlockItemPannel);
  t.op("RewardCoins", &MenuManager::RewardCoins);
  t.statics([] {
    MenuManager::buySystem.Clear();
    MenuManager::Instance = nullptr;
  });
}

}  // namespace pt
