/*
 * Checks how a travel control raises the stored level, shows loading progress and swaps the menu
 * for the town, and how the place operations record a spawn place without travelling. Each test
 * works on a small menu built by the fixture, sets the loader's fields and the store, then calls
 * the loader and steps frames. Whether a frame runs before LoadLevel matters, because the loader
 * reads the stored level in Start.
 */
#include "town/LevelLoader.h"

#include <gtest/gtest.h>

#include "platform/time.h"
#include "platform/ui.h"
#include "town/town_fixture.h"

namespace pt {
namespace {

// Suites are named travel_* and town_* so the travel and town test filters find them.
// A menu of our own: one travel control's loader with a hidden loading screen and its label.
class travel_LevelLoader : public TownTest {
 protected:
  // The base SetUp must come first, as it provides the runtime whose scene is filled here. The
  // label is a child of the hidden screen, so it shows only when the screen does.
  void SetUp() override {
    TownTest::SetUp();
    Scene& menu = Runtime::scene();
    screen = menu.CreateObject("Loading");
    screen->SetActive(false);
    label = menu.CreateObject("Progress", &screen->transform())->AddComponent<Text>();
    loader = menu.CreateObject("Travel")->AddComponent<LevelLoader>();
    loader->loadingScreen = screen;
    loader->slider = label;
  }

  GameObject* screen = nullptr;
  Text* label = nullptr;
  LevelLoader* loader = nullptr;
};

// The result is the larger of the stored level and levelValue: 1 with 3 gives 3, 5 with 3 stays 5.
// With levelValue 0 and nothing stored, the key must not be created at all.
TEST_F(travel_LevelLoader, RaisesTheLevelReadAtStartToTheControlsMinimum) {
  struct Case {
    int stored;  // -1: absent
    int levelValue;
    int after;   // -1: still absent
  };
  const Case cases[] = {{-1, 0, -1}, {1, 0, 1}, {4, 0, 4}, {1, 3, 3}, {3, 3, 3}, {5, 3, 5}, {-1, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored) + ", levelValue " + std::to_string(c.levelValue));
    // Also points screen, label and loader at the new menu's objects; those of the previous case
    // are gone.
    SetUp();  // a fresh app and menu for each case
    if (c.stored >= 0) Store::SetInt("level", c.stored);
    Store::SetInt("xp", 70);
    loader->levelValue = c.levelValue;
    Frames(1);
    loader->LoadLevel(2);
    if (c.after < 0) {
      EXPECT_FALSE(Store::HasKey("level"));
    } else {
      EXPECT_EQ(Store::GetInt("level"), c.after);
    }
    EXPECT_EQ(Store::GetInt("xp"), 70) << "a travel never touches the XP";
  }
}

// The comparison uses the value from Start: 1 is below 3, so 3 is written, although the store
// holds 4 by then.
TEST_F(travel_LevelLoader, ALevelGainedAfterStartIsNotSeen) {
  Store::SetInt("level", 1);
  loader->levelValue = 3;
  Frames(1);
  Store::SetInt("level", 4);  // a grant in this scene after the loader started
  loader->LoadLevel(2);
  EXPECT_EQ(Store::GetInt("level"), 3);
}

// Here the loader cannot rely on a value cached by Start. If it compared with an unset level, 3
// would overwrite the stored 5.
TEST_F(travel_LevelLoader, ATravelBeforeTheFirstFrameComparesWithTheStoredLevel) {
  Store::SetInt("level", 5);
  loader->levelValue = 3;
  loader->LoadLevel(2);  // no frame yet: Start has not run
  EXPECT_EQ(Store::GetInt("level"), 5);
}

TEST_F(travel_LevelLoader, ShowsTheLoadingScreenAndProgressUntilTheTownReplacesTheMenu) {
  Frames(1);
  const int startFrame = Time::frameCount();
  loader->LoadLevel(2);
  // The first check happens in the call itself.
  EXPECT_TRUE(screen->activeInHierarchy());
  // The label shows the fraction times 100, while the log gets the raw 0.1.
  EXPECT_EQ(label->text(), "10");
  EXPECT_TRUE(Logged("0.1"));

  int framesInMenu = 0;
  // The scene name is tested before the label is read, because the label and screen are freed with
  // the menu. The limit of 600 frames ends the test if the town never comes.
  while (Runtime::scene().name() != "town" && framesInMenu < 600) {
    ASSERT_TRUE(screen->activeInHierarchy());
    ASSERT_LT(std::stof(label->text()), 100.0f) << "the figure reaches 100 only with the new scene";
    Frames(1);
    ++framesInMenu;
  }
  ASSERT_EQ(Runtime::scene().name(), "town");
  EXPECT_EQ(Runtime::scene().buildIndex(), 2);
  EXPECT_GT(Time::frameCount(), startFrame) << "never swapped in the frame the travel began";
  // One raw fraction per frame spent waiting, all below 1.
  int fractions = 0;
  for (const LogLine& l : Log::Captured())
    if (l.text == "0.1" || l.text == "0.9") ++fractions;
  EXPECT_GE(fractions, 1);
  // The extra one is the line logged by the LoadLevel call itself, before any frame was stepped.
  EXPECT_LE(fractions, framesInMenu + 1);
  EXPECT_FALSE(Logged("1"));
}

TEST_F(travel_LevelLoader, AnIndexNotInTheSceneListIsReportedAndTheMenuStays) {
  Store::SetInt("level", 1);
  loader->levelValue = 3;
  Frames(1);
  // One past the last scene of the list, whatever its length.
  const int count = SceneManager::sceneCount();
  // Covers a negative index, the first index past the end, and one far beyond it.
  for (int index : {-1, count, 99}) {
    SCOPED_TRACE(index);
    Log::ClearCaptured();
    loader->LoadLevel(index);
    EXPECT_TRUE(Logged("LevelLoader.LoadLevel: no scene at build index " + std::to_string(index) + " (the list has " +
                       std::to_string(count) + "); staying in ''", true));
    EXPECT_FALSE(screen->activeInHierarchy());
    EXPECT_EQ(Store::GetInt("level"), 1) << "a travel that cannot happen grants nothing";
    Frames(3);
    // Finding the same loader object shows that the menu was kept, not reloaded.
    EXPECT_EQ(Runtime::scene().Find("Travel"), &loader->gameObject());
  }
}

// Both fields are optional: progress is still logged and the travel still completes when they are
// null.
TEST_F(travel_LevelLoader, WorksWithoutALoadingScreenOrLabel) {
  loader->loadingScreen = nullptr;
  loader->slider = nullptr;
  loader->LoadLevel(2);
  EXPECT_TRUE(Logged("0.1"));
  for (int i = 0; i < 600 && Runtime::scene().name() != "town"; ++i) Frames(1);
  EXPECT_EQ(Runtime::scene().name(), "town");
}

// The lambdas capture nothing, so they convert to plain function pointers and the table can hold
// one operation per row.
TEST_F(travel_LevelLoader, PlaceOperationsRecordWhereTheTownPutsThePlayer) {
  struct Case {
    void (*op)(LevelLoader&);
    const char* value;
  };
  const Case cases[] = {{[](LevelLoader& l) { l.Home(); }, "Home"},
                        {[](LevelLoader& l) { l.UnicornRace(); }, "UnicornRace"},
                        {[](LevelLoader& l) { l.School(); }, "School"},
                        {[](LevelLoader& l) { l.Music(); }, "Music"}};
  for (const Case& c : cases) {
    Store::SetInt("level", 2);
    c.op(*loader);
    EXPECT_EQ(Store::GetString("MyPosition"), c.value);
    EXPECT_EQ(Store::GetInt("level"), 2);
    EXPECT_FALSE(screen->activeSelf()) << "a place operation does not travel";
  }
}

// ProgressText formats the number it is given and does not scale it, so callers multiply by 100
// themselves. The products with 0.1f and 0.9f check that float rounding does not leak into the
// text.
TEST(travel_ProgressText, IsTheShortestDecimalTextWithoutPercentSign) {
  EXPECT_EQ(LevelLoader::ProgressText(0), "0");
  EXPECT_EQ(LevelLoader::ProgressText(0.1f * 100), "10");
  EXPECT_EQ(LevelLoader::ProgressText(0.9f * 100), "90");
  EXPECT_EQ(LevelLoader::ProgressText(12.5f), "12.5");
  EXPECT_EQ(LevelLoader::ProgressText(0.1f), "0.1");
}

}  // namespace
}  // namespace pt
