// The coin desk's unlock dialogue, as the item screens use it, and its coin rewards.
#include "economy_scene.h"

namespace pt::test {
namespace {

// An item screen as the shops and the sticker room use the desk: an owned item is selected at
// once; a locked one asks the desk, then registers its unlock.
struct Item {
  int price = 0;
  bool owned = false;
  int unlocks = 0;
  // The order matters: the desk is asked first and the handler is added after it, so clearing out
  // an earlier item's handler cannot remove this one. The handler keeps a pointer to this Item,
  // which must therefore outlive it or be dropped from the desk's list first.
  void Tap(MenuManager& desk) {
    if (owned) return;
    desk.GetItem(price);
    MenuManager::buySystem.Add(Handler::Lambda([this] {
      ++unlocks;
      owned = true;
    }));
  }
};

class progress_UnlockFlow : public EconomyTest {
 protected:
  // The balance is stored before the scene is built, so the menu finds the key and does not write
  // its starting 200. The step lets the menu start and take that balance over.
  void Open(int balance) {
    Store::SetInt("coins", balance);
    s = std::make_unique<EconomyScene>();
    s->Step();
  }
  std::unique_ptr<EconomyScene> s;
  // The scene must be unloaded while the runtime still exists, so it goes before the base class
  // shuts that down.
  void TearDown() override {
    s.reset();
    EconomyTest::TearDown();
  }
};

TEST_F(progress_UnlockFlow, OwnedItemOpensNoPanel) {
  Open(300);
  Item hat{300, true};
  hat.Tap(*s->menu);
  EXPECT_EQ(s->Offer(), "closed");
  // An owned item returns before it reaches the desk, so no handler may be left waiting for a
  // later purchase.
  EXPECT_TRUE(MenuManager::buySystem.empty());
}

TEST_F(progress_UnlockFlow, EnoughCoinsOffersBuyAndBuyingUnlocksOnceAndTakesThePrice) {
  // 300 is the boundary, where balance and price are equal; 1000 is the ordinary case with coins
  // left over.
  for (int balance : {300, 1000}) {
    SCOPED_TRACE(balance);
    Open(balance);
    Item hat{300};
    hat.Tap(*s->menu);
    EXPECT_EQ(s->Offer(), "buy") << "equal counts as enough";
    s->menu->Buyitems();
    EXPECT_EQ(hat.unlocks, 1);
    EXPECT_EQ(Store::GetInt("coins"), balance - 300);
    EXPECT_EQ(s->menu->coins, balance - 300);
    EXPECT_EQ(s->Offer(), "youhavegotanitem");
    EXPECT_TRUE(MenuManager::buySystem.empty());
    // The save and the desk's own balance change within Buyitems, but the label is only redrawn by
    // a frame.
    s->Step();
    EXPECT_EQ(s->coinsText->text(), std::to_string(balance - 300));
    s->menu->ResetUnlockItemPannel();
    EXPECT_EQ(s->Offer(), "closed");
  }
}

TEST_F(progress_UnlockFlow, ShortWithoutAVideoOffersOnlyTheMessageAndNothingCanBeBought) {
  Open(300);
  // One coin more than the balance, the smallest shortage there can be.
  Item hat{301};
  hat.Tap(*s->menu);
  EXPECT_EQ(s->Offer(), "donthavecoins");
  // Even a buy forced past the panel takes nothing and claims nothing.
  s->menu->Buyitems();
  EXPECT_EQ(hat.unlocks, 0);
  EXPECT_EQ(Store::GetInt("coins"), 300);
  EXPECT_EQ(s->Offer(), "donthavecoins");
}

TEST_F(progress_UnlockFlow, ShortWithAVideoOffersRewardAndTheVideoLeadsToBuyingTheSameItem) {
  Open(300);
  RewardedVideo::SetScripted(true);
  // The counter is class-wide and may already hold showings from other tests, so only the
  // difference is checked.
  const int shownBefore = RewardedVideo::shownCount();
  Item hat{301};
  hat.Tap(*s->menu);
  EXPECT_EQ(s->Offer(), "Reward");

  s->menu->ShowReward();
  EXPECT_EQ(RewardedVideo::shownCount(), shownBefore + 1);
  // The video pays 100, so 400 now covers the price of 301 and the open panel changes to "buy"
  // without a new tap. Buying leaves 99.
  EXPECT_EQ(Store::GetInt("coins"), 400);
  EXPECT_EQ(s->menu->coins, 400);
  EXPECT_TRUE(EconomyScene::Shown(s->rewardPanel));
  EXPECT_EQ(s->rewardText->text(), "+100coins");
  EXPECT_EQ(s->Offer(), "buy");

  s->menu->Buyitems();
  EXPECT_EQ(hat.unlocks, 1) << "the item's handler survived the video";
  EXPECT_EQ(Store::GetInt("coins"), 99);
  EXPECT_EQ(s->Offer(), "youhavegotanitem");
}

TEST_F(progress_UnlockFlow, VideoThatDoesNotCoverThePriceOffersAnotherVideoOrTheMessage) {
  // Still short with another video ready: Reward again, until the balance covers the price.
  Open(300);
  RewardedVideo::SetScripted(true);
  // Each video adds 100: 300, 400 and 500 are still short of 550, and the third video reaches 600,
  // which leaves 50 after the purchase.
  Item crown{550};
  crown.Tap(*s->menu);
  s->menu->ShowReward();
  EXPECT_EQ(s->Offer(), "Reward");
  EXPECT_EQ(Store::GetInt("coins"), 400);
  s->menu->Buyitems();  // forced: refused, nothing taken, the handler kept
  EXPECT_EQ(Store::GetInt("coins"), 400);
  EXPECT_EQ(crown.unlocks, 0);
  s->menu->ShowReward();
  EXPECT_EQ(s->Offer(), "Reward");
  s->menu->ShowReward();
  EXPECT_EQ(s->Offer(), "buy");
  s->menu->Buyitems();
  EXPECT_EQ(crown.unlocks, 1);
  EXPECT_EQ(Store::GetInt("coins"), 50);

  // Still short and no video after this one: the message, and no buy.
  s->menu->ResetUnlockItemPannel();
  // The scripted setting kept a video ready after each showing. This part needs one that is used
  // up, so it switches behaviour and ticks until a video is ready.
  RewardedVideo::UseDesktopBehaviour(0.01f, 4);
  RewardedVideo::Tick(0.02f);
  ASSERT_TRUE(RewardedVideo::IsReady());
  Item dress{500};
  dress.Tap(*s->menu);
  EXPECT_EQ(s->Offer(), "Reward");
  s->menu->ShowReward();
  EXPECT_FALSE(RewardedVideo::IsReady());
  // 50 + 100 = 150 is short of 500, and with no further video the panel falls back to the message.
  EXPECT_EQ(Store::GetInt("coins"), 150);
  EXPECT_EQ(s->Offer(), "donthavecoins");
}

TEST_F(progress_UnlockFlow, NoVideoReadyMeansNoRewardOfferAndShowRewardDoesNothing) {
  Open(0);
  Item hat{100};
  hat.Tap(*s->menu);
  // Called directly although the panel does not offer it: without a ready video it must pay
  // nothing and open no reward panel.
  s->menu->ShowReward();
  EXPECT_EQ(Store::GetInt("coins"), 0);
  EXPECT_FALSE(EconomyScene::Shown(s->rewardPanel));
  EXPECT_EQ(s->Offer(), "donthavecoins");
}

TEST_F(progress_UnlockFlow, BuyNeverTakesMoreThanTheStoredBalance) {
  Open(300);
  Item hat{300};
  hat.Tap(*s->menu);
  ASSERT_EQ(s->Offer(), "buy");
  // The offer was made at 300, so Buyitems has to compare the price with the stored balance again
  // when it is called. Relying on the earlier check would push the balance to -180.
  Store::SetInt("coins", 120);  // another screen spent coins while the panel was open
  s->menu->Buyitems();
  EXPECT_EQ(Store::GetInt("coins"), 120);
  EXPECT_EQ(hat.unlocks, 0);
  EXPECT_EQ(s->Offer(), "donthavecoins");
}

TEST_F(progress_UnlockFlow, BuyThatWouldUnlockNothingTakesNothing) {
  Open(500);
  s->menu->GetItem(200);  // asked by a control that registers no unlock
  ASSERT_EQ(s->Offer(), "buy");
  s->menu->Buyitems();
  EXPECT_EQ(Store::GetInt("coins"), 500);
  // The panel stays open with no control in it: no coins are taken, and the message about a
  // received item must not appear either.
  EXPECT_EQ(s->Offer(), "empty");
}

TEST_F(progress_UnlockFlow, EachPurchaseRunsOnlyTheCurrentItemsHandlerOnce) {
  Open(300);
  struct Step {
    const char* what;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*leave)(EconomyScene&);
  };
  const Step ways[] = {
      {"closed after the message", [](EconomyScene& e) { e.menu->ResetUnlockItemPannel(); }},
      {"left open, another item tapped", [](EconomyScene&) {}},
  };
  for (const Step& way : ways) {
    SCOPED_TRACE(way.what);
    // Refills only the save. In the second pass the desk still holds the 200 left by the first
    // purchase, which is enough to offer the item for 100 but not the one for 1000.
    Store::SetInt("coins", 300);
    Item expensive{1000};
    expensive.Tap(*s->menu);
    ASSERT_EQ(s->Offer(), "donthavecoins");
    way.leave(*s);
    Item cheap{100};
    cheap.Tap(*s->menu);
    ASSERT_EQ(s->Offer(), "buy") << "the earlier offer's message is gone";
    s->menu->Buyitems();
    EXPECT_EQ(cheap.unlocks, 1);
    EXPECT_EQ(expensive.unlocks, 0);
    EXPECT_EQ(Store::GetInt("coins"), 200);
    s->menu->ResetUnlockItemPannel();
  }
  // Closing an offer that could have been bought drops its handler too.
  Item bow{50};
  // The desk offers this one for sale, yet closing the panel must drop its handler. Otherwise
  // buying the shoes would unlock the bow as well.
  bow.Tap(*s->menu);
  s->menu->ResetUnlockItemPannel();
  EXPECT_TRUE(MenuManager::buySystem.empty());
  Item shoes{50};
  shoes.Tap(*s->menu);
  s->menu->Buyitems();
  EXPECT_EQ(bow.unlocks, 0);
  EXPECT_EQ(shoes.unlocks, 1);
}

TEST_F(progress_UnlockFlow, UnloadingTheMenuDropsItsPendingUnlock) {
  Open(300);
  Item hat{300};
  hat.Tap(*s->menu);
  // The handler list is static and outlives the scene. If the menu left the hat's handler in it,
  // the purchase in the next menu would unlock the hat too.
  s.reset();  // the scene unloads with the offer open
  EXPECT_TRUE(MenuManager::buySystem.empty());
  EXPECT_EQ(MenuManager::Instance, nullptr);

  Open(300);
  Item dress{200};
  dress.Tap(*s->menu);
  s->menu->Buyitems();
  EXPECT_EQ(hat.unlocks, 0);
  EXPECT_EQ(dress.unlocks, 1);
}

// The amount paid and the flights shown are separate: the balance rises by the full 500 while only
// the 10 pooled coins fly.
TEST_F(progress_UnlockFlow, RewardCoinsPaysWithThePanelPictureLineAndCappedFlights) {
  Open(200);
  s->menu->RewardCoins(500);
  EXPECT_EQ(Store::GetInt("coins"), 700);
  EXPECT_EQ(s->menu->coins, 700);
  EXPECT_TRUE(EconomyScene::Shown(s->rewardPanel));
  ASSERT_NE(s->rewardImage->sprite, nullptr);
  EXPECT_EQ(s->rewardImage->sprite->path(), "Sprites/coins");
  EXPECT_EQ(s->rewardText->text(), "+500coins");
  EXPECT_EQ(LogCount("+500coins"), 1);
  EXPECT_EQ(s->Flying("FlyingCoin"), 10);

  // The first argument names a picture under "Sprites/", the second is the text shown beside it.
  s->reward->SetPurshase("Bears", "kawaii has unlocked");
  EXPECT_EQ(s->rewardImage->sprite->path(), "Sprites/Bears");
  s->reward->SetPurshase("no such picture", "x");
  EXPECT_EQ(s->rewardImage->sprite, nullptr) << "a missing picture leaves the image empty";

  // A negative reward must be refused with an error, so it cannot be used to take coins away.
  s->menu->RewardCoins(-50);
  EXPECT_TRUE(LoggedError("RewardCoins"));
  EXPECT_EQ(Store::GetInt("coins"), 700);
}

TEST_F(progress_UnlockFlow, BadPriceOpensNothing) {
  Open(300);
  s->menu->GetItem(-10);
  EXPECT_TRUE(LoggedError("GetItem"));
  EXPECT_EQ(s->Offer(), "closed");
}

TEST_F(progress_UnlockFlow, PriceCheckUsesTheDesksBalanceUntilItStartsAgain) {
  Open(100);
  // The label reads the save on each frame, while GetItem compares with the balance the desk took
  // at its start. The label therefore shows 500 and the item for 300 is still refused at 100.
  // Buyitems differs again, as it looks at the stored balance.
  Store::SetInt("coins", 500);  // written directly by another component in this scene
  s->Step();
  EXPECT_EQ(s->coinsText->text(), "500") << "the label follows the saved balance next frame";
  Item hat{300};
  hat.Tap(*s->menu);
  EXPECT_EQ(s->Offer(), "donthavecoins");
}

TEST_F(progress_UnlockFlow, AttentionAnimationRunsExactlyWhileAVideoIsReady) {
  Open(0);
  auto* animator = s->rewardButton->GetComponent<Animator>();
  // The animator follows the video's state when a frame runs, so each change of the setting needs
  // a step before the check.
  s->Step();
  EXPECT_FALSE(animator->enabled());
  RewardedVideo::SetScripted(true);
  s->Step();
  EXPECT_TRUE(animator->enabled());
  RewardedVideo::SetScripted(false);
  s->Step();
  EXPECT_FALSE(animator->enabled());
}

}  // namespace
}  // namespace pt::test
