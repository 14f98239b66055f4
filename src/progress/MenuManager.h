#pragma once
// The coin desk of the menu scenes: keeps the balance label current, runs the unlock panel that
// offers a locked item for a price, takes the price when the player buys and hands the unlock
// back to the screen that asked through `buySystem`, and pays coin rewards with the reward panel.
//
// The screens use it as: GetItem(price), then buySystem.Add(their unlock). GetItem starts a new
// offer, so it drops whatever an earlier offer left registered before the caller adds its own.
#include "platform/event.h"
#include "platform/scene.h"

namespace pt {

class Animator;
class CoinsManager;
class RewardManager;
class Text;

class MenuManager : public Component {
 public:
  // The price of the item on offer.
  int priceV = 0;
  static MenuManager* Instance;
  // The pending unlock. Class-wide so the screens can reach it; it holds only the current
  // offer's handlers (see GetItem, ResetUnlockItemPannel and OnDestroy).
  static Event buySystem;

  GameObject* UnlockItemPannel = nullptr;
  GameObject* Reward = nullptr;
  GameObject* buy = nullptr;
  GameObject* donthavecoins = nullptr;
  GameObject* youhavegotanitem = nullptr;
  // Carries an Animator: the attention animation runs while a rewarded video is ready.
  GameObject* RewardButton = nullptr;
  RewardManager* rewardManager = nullptr;
  Text* coinsText = nullptr;
  // The balance as this desk knows it; the scene's value is the starting balance of a fresh save.
  int coins = 200;
  GameObject* RewardPanel = nullptr;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void GetItem(int price);
  void Buyitems();
  void ShowReward();
  void ResetUnlockItemPannel();
  void RewardCoins(int cc);

 private:
  void EnsureStarted();
  // Shows the one control the balance allows for the offer on the panel: buy, Reward or
  // donthavecoins; the other two are hidden.
  void ShowOffer();

  CoinsManager* coinsManager = nullptr;
  Animator* attention_ = nullptr;
  bool started_ = false;
};

}  // namespace pt
