// Which component creates the economy's keys on a fresh save, and what a later start finds.
#include "economy_scene.h"
#include "progress/LevelItems.h"

namespace pt::test {
namespace {

using progress_SavedState = EconomyTest;

// The key's presence decides, not its value: a player who has spent everything has a stored 0 and
// must not get the starting coins again.
TEST_F(progress_SavedState, MenuStartingBalanceIsWrittenOnlyWhenTheKeyIsAbsent) {
  struct Case {
    const char* what;
    bool present;
    int stored;
    int sceneStart;
    int expected;
  };
  const Case cases[] = {
      {"fresh install", false, 0, 200, 200},
      {"fresh install, scene sets another start", false, 0, 50, 50},
      {"a grant before the menu ever ran", true, 100, 200, 100},
      {"present but zero is not absent", true, 0, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The store is shared by all cases, so each one begins from an empty save.
    Store::DeleteAll();
    if (c.present) Store::SetInt("coins", c.stored);
    EconomyOptions o;
    o.startingCoins = c.sceneStart;
    EconomyScene s(o);
    s.Step();
    EXPECT_EQ(Store::GetInt("coins"), c.expected);
    EXPECT_EQ(s.coinsText->text(), std::to_string(c.expected));
    EXPECT_EQ(s.menu->coins, c.expected);
  }
}

// The inner block ends before the menu is built, so the hub is unloaded first, as when a player
// leaves it. Its reward of 100 creates the key, and the menu then finds it present and adds no
// 200.
TEST_F(progress_SavedState, GrantInTheHubBeforeTheMenuStartsFromZeroAndTheMenuAddsNothing) {
  {
    EconomyOptions o;
    o.menu = false;
    o.hub = true;
    EconomyScene hub(o);
    ASSERT_NE(hub.hub, nullptr) << "the town's ManagerScene is not registered";
    hub.Step();
    ASSERT_TRUE(ComponentRegistry::Call(*hub.hub, "RewardCoins", {}));
    EXPECT_EQ(Store::GetInt("coins"), 100);
  }
  EconomyScene menu;
  menu.Step();
  EXPECT_EQ(Store::GetInt("coins"), 100);
  EXPECT_EQ(menu.coinsText->text(), "100");
}

TEST_F(progress_SavedState, FirstStartCreatesLevelOneWithAnEmptyBar) {
  EconomyScene s;
  s.Step();
  EXPECT_EQ(Store::GetInt("level"), 1);
  EXPECT_EQ(Store::GetInt("xp"), 0);
  // Reading an absent key gives 0, so the check above cannot tell absent from stored; HasKey can.
  EXPECT_FALSE(Store::HasKey("xp")) << "an absent xp reads 0 and is not written on start";
  EXPECT_EQ(s.levelText->text(), "1");
  EXPECT_EQ(s.levelText2->text(), "1");
  EXPECT_EQ(s.bar->maxValue, 100);
  EXPECT_EQ(s.bar->value(), 0);
}

// The old values are written first so that anything surviving the erase would show: level 6 would
// give the bar a maximum of 600 instead of 100.
TEST_F(progress_SavedState, ErasingTheWholeSaveReturnsTheNextStartToLevelOneAndTheStartingBalance) {
  Store::SetInt("level", 6);
  Store::SetInt("xp", 320);
  Store::SetInt("coins", 4000);
  Store::DeleteAll();
  EconomyScene s;
  s.Step();
  EXPECT_EQ(Store::GetInt("level"), 1);
  EXPECT_EQ(Store::GetInt("coins"), 200);
  EXPECT_EQ(s.bar->maxValue, 100);
}

// The buttons start disabled and the locks start active, so the checks after the first frame prove
// that LevelItems changed them and did not merely find them that way.
TEST_F(progress_SavedState, LevelItemsCreatesTheLevelAndKeepsEveryChoiceOpen) {
  Scene scene("menu", true);
  Scene::SetCurrent(&scene);
  GameObject* root = scene.CreateObject("Choices");
  auto* items = root->AddComponent<LevelItems>();
  std::vector<Button*> buttons;
  std::vector<GameObject*> locks;
  for (int i = 0; i < 3; ++i) {
    GameObject* b = scene.CreateObject("Choice" + std::to_string(i), &root->transform());
    buttons.push_back(b->AddComponent<Button>());
    buttons.back()->interactable = false;
    locks.push_back(scene.CreateObject("Lock", &b->transform()));
    items->items.push_back({buttons.back(), locks.back()});
  }
  items->items.push_back({nullptr, nullptr});  // a half-filled entry is skipped, not followed
  scene.Awaken();
  scene.Frame(1.0f / 60);
  EXPECT_EQ(Store::GetInt("level"), 1);
  EXPECT_EQ(items->mylevel, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(buttons[i]->interactable);
    EXPECT_FALSE(locks[i]->activeSelf());
  }

  // Something shows a lock again: the next frame hides it.
  locks[1]->SetActive(true);
  // Undone by hand after the first frame: the component has to apply the open state on every
  // frame, not once at start.
  buttons[2]->interactable = false;
  scene.Frame(1.0f / 60);
  EXPECT_FALSE(locks[1]->activeSelf());
  EXPECT_TRUE(buttons[2]->interactable);

  // Setlevel must change the field and the save together, without waiting for a frame.
  items->Setlevel(4);
  EXPECT_EQ(Store::GetInt("level"), 4);
  EXPECT_EQ(items->mylevel, 4);
  // Unloaded while still current, then cleared, because the scene is a local variable that ends
  // with the test.
  scene.Unload();
  Scene::SetCurrent(nullptr);
}

// Only an absent level is created. A stored 3 must be kept and copied into mylevel, even when the
// component has no items at all.
TEST_F(progress_SavedState, LevelItemsLeavesAStoredLevelAlone) {
  Store::SetInt("level", 3);
  Scene scene("menu", true);
  Scene::SetCurrent(&scene);
  auto* items = scene.CreateObject("Choices")->AddComponent<LevelItems>();
  scene.Awaken();
  scene.Frame(1.0f / 60);
  EXPECT_EQ(Store::GetInt("level"), 3);
  EXPECT_EQ(items->mylevel, 3);
  scene.Unload();
  Scene::SetCurrent(nullptr);
}

}  // namespace
}  // namespace pt::test
