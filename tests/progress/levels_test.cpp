// XP, levels, the delayed redraw and the level-up popup.
#include "economy_scene.h"

namespace pt::test {
namespace {

using progress_Levels = EconomyTest;

// Call this before building the scene, because the manager takes its progress from the save when
// it starts.
void StartAt(int level, int xp) {
  Store::SetInt("level", level);
  Store::SetInt("xp", xp);
}

// Level n needs n times 100 XP, and one grant passes at most one threshold, keeping the rest. From
// level 1 with 0 XP, a grant of 350 gives 350 - 100 = 250 at level 2, although 250 is already
// above the 200 needed there. A following grant of 0 then gives 250 - 200 = 50 at level 3. At
// level 0 the threshold is 0, so even an empty grant raises the level.
TEST_F(progress_Levels, GrantStoresLevelAndXpAtOnceWithOneLevelAtMost) {
  struct Case {
    const char* what;
    int level, xp, grant;
    int newLevel, newXp;
  };
  const Case cases[] = {
      {"exactly the threshold", 1, 60, 40, 2, 0},
      {"two thresholds in one grant", 1, 0, 350, 2, 250},
      {"the rest levels on the next grant, even of 0", 2, 250, 0, 3, 50},
      {"0 XP at 0 stays", 1, 0, 0, 1, 0},
      {"0 XP just below the threshold stays", 1, 99, 0, 1, 99},
      {"0 XP with a stored XP at the threshold levels", 1, 100, 0, 2, 0},
      {"one short of level 4", 3, 0, 299, 3, 299},
      {"level set to 0 levels on anything", 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAt(c.level, c.xp);
    EconomyScene s;
    s.Step();
    s.levels->CalculLevel(c.grant);
    EXPECT_EQ(Store::GetInt("level"), c.newLevel);
    EXPECT_EQ(Store::GetInt("xp"), c.newXp);
  }
}

// The store changes at once, the screen after 1.5 s. Checks at 1.4 s and 1.6 s enclose that moment
// from both sides.
TEST_F(progress_Levels, LabelsBarAndPopupFollowOneAndAHalfSecondsLater) {
  StartAt(1, 60);
  EconomyOptions o;
  o.pool = 60;
  EconomyScene s(o);
  s.Step();
  s.levels->CalculLevel(40);
  EXPECT_EQ(s.Flying("FlyingStar"), 60) << "as many stars as the new total (100), cut to the pool";
  EXPECT_EQ(s.Flying("FlyingCoin"), 0);

  s.Step(1.4f);
  EXPECT_EQ(s.levelText->text(), "1");
  // Still the 100 XP of level 1, although the save already says level 2.
  EXPECT_EQ(s.bar->maxValue, 100);
  EXPECT_FALSE(EconomyScene::Shown(s.popup));

  s.Step(0.2f);
  EXPECT_EQ(s.levelText->text(), "2");
  EXPECT_EQ(s.levelText2->text(), "2");
  EXPECT_EQ(s.bar->maxValue, 200);
  EXPECT_EQ(s.bar->value(), 0);
  ASSERT_TRUE(EconomyScene::Shown(s.popup));
  // The coin picture belongs to levels without an entry; level 2 has one here, so it stays hidden.
  EXPECT_FALSE(EconomyScene::Shown(s.popupCoins));
  for (size_t i = 0; i < s.slots.size(); ++i) {
    EXPECT_TRUE(EconomyScene::Shown(&s.slots[i]->gameObject()));
    EXPECT_EQ(s.slots[i]->sprite, s.levels->levelObjectUnlocked[1].image[i]) << "entry 1 is level 2's";
  }
  EXPECT_TRUE(LoggedStarting("WaitAndPrint "));
}

TEST_F(progress_Levels, BarIsFullWhenOneGrantCarriesMoreThanTheNextLevelNeeds) {
  StartAt(1, 0);
  EconomyScene s;
  s.Step();
  s.levels->CalculLevel(350);
  s.Step(1.6f);
  EXPECT_EQ(s.bar->maxValue, 200);
  // 250 XP against a maximum of 200 must show as a full bar, not run past its end.
  EXPECT_EQ(s.bar->normalizedValue(), 1);
  // Hidden by hand, so that the last check proves the second level opened the popup again.
  s.popup->SetActive(false);

  s.levels->CalculLevel(0);
  EXPECT_EQ(Store::GetInt("level"), 3);
  EXPECT_EQ(Store::GetInt("xp"), 50);
  s.Step(1.6f);
  EXPECT_EQ(s.bar->maxValue, 300);
  EXPECT_EQ(s.bar->value(), 50);
  EXPECT_TRUE(EconomyScene::Shown(s.popup));
}

// 10 + 25 = 35 stays below the 200 of level 2, so only the bar moves.
TEST_F(progress_Levels, GrantWithoutALevelRedrawsButShowsNoPopup) {
  StartAt(2, 10);
  EconomyScene s;
  s.Step();
  s.levels->CalculLevel(25);
  s.Step(1.6f);
  EXPECT_EQ(s.bar->value(), 35);
  EXPECT_FALSE(EconomyScene::Shown(s.popup));
}

// The first grant gives 90 + 20 - 100 = 10 at level 2, the second 10 + 200 - 200 = 10 at level 3.
// Their waits end separately, about 1.5 s and 2.0 s after the first grant, and the steps add up to
// 2.1 s. Merging the two would lose a payout.
TEST_F(progress_Levels, TwoGrantsWithinTheWaitGiveTwoRedrawsAndTwoPopups) {
  StartAt(1, 90);
  EconomyOptions o;
  o.entries = 1;  // both levels reached lie beyond the list, so each popup pays
  EconomyScene s(o);
  s.Step();
  s.levels->CalculLevel(20);   // level 2, 10 XP
  s.Step(0.5f);
  s.levels->CalculLevel(200);  // level 3, 10 XP
  s.Step(1.6f);
  EXPECT_EQ(LogCount("+200coins"), 2);
  // The menu's starting 200 plus two payouts of 200 make 600.
  EXPECT_EQ(Store::GetInt("coins"), 200 + 2 * 200);
  EXPECT_EQ(s.levelText->text(), "3");
  int redraws = 0;
  for (const LogLine& l : Log::Captured())
    if (l.text.rfind("WaitAndPrint ", 0) == 0) ++redraws;
  EXPECT_EQ(redraws, 2);
}

TEST_F(progress_Levels, PopupBeyondTheListPaysTwoHundredOnceWhateverTheSlots) {
  for (int slots : {1, 3}) {
    SCOPED_TRACE(std::to_string(slots) + " slot(s)");
    // The save outlives each scene in the loop, so it is emptied to make the menu write its
    // starting 200 again.
    Store::DeleteAll();
    StartAt(3, 290);
    EconomyOptions o;
    o.slots = slots;
    o.entries = 3;  // entries for levels 1..3; level 4 has none
    EconomyScene s(o);
    s.Step();
    ASSERT_EQ(Store::GetInt("coins"), 200);
    s.levels->CalculLevel(10);
    s.Step(1.6f);
    ASSERT_TRUE(EconomyScene::Shown(s.popup));
    EXPECT_TRUE(EconomyScene::Shown(s.popupCoins));
    for (Image* slot : s.slots) EXPECT_FALSE(EconomyScene::Shown(&slot->gameObject()));
    // Three more seconds give a payout made once per slot, or repeated later, time to show in the
    // balance.
    s.Step(3);
    EXPECT_EQ(Store::GetInt("coins"), 400);
    EXPECT_EQ(s.menu->coins, 400);
    EXPECT_TRUE(EconomyScene::Shown(s.rewardPanel));
    EXPECT_EQ(s.rewardText->text(), "+200coins");
  }
}

TEST_F(progress_Levels, PopupBeyondTheListInTheHubPaysThroughTheHubManager) {
  EconomyOptions o;
  o.menu = false;
  o.hub = true;
  o.entries = 1;
  StartAt(1, 0);
  Store::SetInt("coins", 50);
  EconomyScene s(o);
  ASSERT_NE(s.hub, nullptr) << "the town's ManagerScene is not registered";
  const ComponentType* hubType = ComponentRegistry::Of(*s.hub);
  // Other tests call RewardCoins with no argument, so finding the name is not enough: the
  // operation must also accept one int. Without that form the test is skipped instead of failed.
  bool offersIntReward = false;
  for (const OpInfo& op : hubType->ops)
    if (op.name == "RewardCoins" && ComponentRegistry::ArgsFit(op, {Value::Int(1)})) offersIntReward = true;
  if (!offersIntReward) GTEST_SKIP() << "ManagerScene does not offer RewardCoins(int) to scene data yet";
  s.Step();
  s.levels->CalculLevel(100);
  s.Step(1.6f);
  EXPECT_TRUE(EconomyScene::Shown(s.popupCoins));
  // 50 stored plus the 200 of the popup, paid although the scene has no MenuManager.
  EXPECT_EQ(Store::GetInt("coins"), 250);
}

// With neither a menu nor a hub there is nobody to pay the reward. The popup must still open, and
// the balance must stay at 50.
TEST_F(progress_Levels, PopupBeyondTheListWithNoDeskShowsTheCoinAndPaysNothing) {
  EconomyOptions o;
  o.menu = false;
  o.entries = 0;
  StartAt(1, 0);
  Store::SetInt("coins", 50);
  EconomyScene s(o);
  s.Step();
  s.levels->CalculLevel(100);
  s.Step(1.6f);
  EXPECT_TRUE(EconomyScene::Shown(s.popup));
  EXPECT_TRUE(EconomyScene::Shown(s.popupCoins));
  EXPECT_EQ(Store::GetInt("coins"), 50);
}

// 390 + 20 - 400 = 10 at level 5, saved at once. Level 5 lies beyond the two entries, so the popup
// would have paid 200; unloading after 0.5 s of the wait ends it, and the balance stays at the
// starting 200.
TEST_F(progress_Levels, LeavingDuringTheWaitKeepsTheXpAndLosesThePopupAndItsPayout) {
  StartAt(4, 390);
  EconomyOptions o;
  o.entries = 2;
  EconomyScene s(o);
  s.Step();
  s.levels->CalculLevel(20);
  s.Step(0.5f);
  s.Unload();
  EXPECT_EQ(Store::GetInt("level"), 5);
  EXPECT_EQ(Store::GetInt("xp"), 10);
  EXPECT_EQ(Store::GetInt("coins"), 200);
  EXPECT_FALSE(LoggedStarting("WaitAndPrint "));
}

TEST_F(progress_Levels, BadGrantsAndEntriesGiveAnErrorLineAndASafeOutcome) {
  StartAt(2, 50);
  EconomyScene s;
  s.Step();
  s.levels->CalculLevel(-500);
  EXPECT_TRUE(LoggedError("CalculLevel"));
  // A negative grant is refused as a whole: it must take away neither level nor XP.
  EXPECT_EQ(Store::GetInt("level"), 2);
  EXPECT_EQ(Store::GetInt("xp"), 50);

  // 50 XP plus the largest int does not fit in an int, so the total has to be limited before the
  // threshold is taken off.
  s.levels->CalculLevel(2147483647);  // no overflow into a negative total
  EXPECT_EQ(Store::GetInt("level"), 3);
  EXPECT_GT(Store::GetInt("xp"), 0);

  s.levels->showPopUP(-1);
  EXPECT_TRUE(LoggedError("showPopUP"));
  EXPECT_FALSE(EconomyScene::Shown(s.popup));

  // An entry with fewer pictures than slots: the extra slots are emptied, not read past the end.
  s.levels->levelObjectUnlocked[0].image.resize(1);
  // Index 0 is the entry just cut to one picture, so slot 0 keeps its picture while slots 1 and 2
  // must be emptied.
  s.levels->showPopUP(0);
  EXPECT_TRUE(EconomyScene::Shown(s.popup));
  EXPECT_EQ(s.slots[2]->sprite, nullptr);
  EXPECT_TRUE(LoggedError("no picture for slot 1"));
}

TEST_F(progress_Levels, GrantBeforeTheManagerStartedUsesTheSavedProgress) {
  StartAt(1, 80);
  EconomyScene s;
  // 80 + 30 - 100 = 10 at level 2 is reached only if the grant reads the save itself and does not
  // rely on values loaded by Start.
  s.levels->CalculLevel(30);  // before any frame: Start has not run
  EXPECT_EQ(Store::GetInt("level"), 2);
  EXPECT_EQ(Store::GetInt("xp"), 10);
}

}  // namespace
}  // namespace pt::test
