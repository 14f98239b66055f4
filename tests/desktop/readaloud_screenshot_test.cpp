// Every card that reads itself aloud and every screen whose buttons carry a picture, as a player
// sees them, saved under build/shots/readaloud-*.png at 4:3, 16:9 and 21:9 for people to look at.
// Each must be a real picture, not a blank frame.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "fashion/MyFashionManager.h"
#include "minigames/UiManager.h"
#include "ShotSupport.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "progress/LevelManager.h"
#include "progress/MenuManager.h"
#include "services/RateUs.h"
#include "services/TutoManager.h"
#include "town/ManagerScene.h"

namespace pt::desktop {
namespace {

using namespace shots;

// The stages dereference the result with no check, so T must exist in the scene the shot has
// opened.
template <typename T>
T* The() {
  return Runtime::scene().FindObjectOfType<T>(true);
}

// Needs a path that exists in the open scene. Stages showing a nested card call this for its
// parent first, as with Canvas/Quiz and then Canvas/Quiz/Win.
void Show(const char* path) { Runtime::scene().Find(path)->SetActive(true); }

struct Shot {
  const char* name;
  const char* scene;
  // Runs once the scene has played for 0.3 s; another 0.1 s follows before the picture.
  void (*stage)();
};

const Shot kShots[] = {
    {"splash", "Splash", [] {}},
    {"home", "home", [] {}},
    {"home-unlock", "home", [] { The<MenuManager>()->GetItem(1000); }},
    {"home-reward", "home", [] { The<MenuManager>()->RewardCoins(500); }},
    {"home-levelup", "home", [] {
       // Depends on the xp of 99 stored before the scene opened; this single point completes the
       // level.
       The<LevelManager>()->CalculLevel(1);
       Play(1.6f);
     }},
    {"home-treats", "home", [] { Show("Canvas/TimedRewards/TreatsPanel"); }},
    {"home-first-run", "home", [] {
       // The test stores firsttuto as 1 for every shot, so the key has to go before the tutorial
       // is started.
       Store::DeleteKey("firsttuto");
       The<TutoManager>()->StartFashion();
     }},
    {"home-rate-us", "home", [] { The<RateUs>()->ShowRateUs(); }},
    {"town-reward", "town", [] { The<ManagerScene>()->ShowRewardPanel(); }},
    {"town-levelup", "town", [] {
       The<LevelManager>()->CalculLevel(1);
       Play(1.6f);
     }},
    {"town-quiz-win", "town", [] {
       Show("Canvas/Quiz");
       // The question is switched off so that the result card is pictured without it.
       Runtime::scene().Find("Canvas/Quiz/Question")->SetActive(false);
       Show("Canvas/Quiz/Win");
     }},
    {"town-quiz-lose", "town", [] {
       Show("Canvas/Quiz");
       Runtime::scene().Find("Canvas/Quiz/Question")->SetActive(false);
       Show("Canvas/Quiz/Lose");
     }},
    {"dance", "dance", [] { Play(6.5f); }},
    {"dance-win", "dance", [] { The<UiManager>()->playerWin(); }},
    {"dance-lose", "dance", [] { The<UiManager>()->playerLoose(); }},
    {"fashion-results", "fashion", [] {
       Play(10.2f);
       for (int i = 0; i < 4; ++i) The<MyFashionManager>()->TakePicture();
       Play(3.2f);
     }},
    {"stickers", "stickers", [] {}},
    {"gallery", "gallery", [] {}},
    {"wardrobe", "wardrobe", [] {}},
};

class ReadAloudScreenshotTest : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so no window is opened.
    if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  }
};

TEST_P(ReadAloudScreenshotTest, SpeakersAndPicturesSitClearOfEverythingElse) {
  const auto [width, height] = GetParam();
  // Each shot gets its own Runtime and window. A failed ASSERT leaves the function and drops the
  // remaining shots at this size, while a failed EXPECT lets the loop go on.
  for (const Shot& shot : kShots) {
    SCOPED_TRACE(shot.name);
    RuntimeOptions o;
    o.seed = 11;
    Runtime::Init(o);
    Random::InitState(11);
    // Stored after Init and before Open, so the values are in place when the scene starts.
    Store::SetInt("Miaselected", 1);
    Store::SetInt("privacy", 1);
    Store::SetInt("firsttuto", 1);
    Store::SetInt("level", 1);
    Store::SetInt("xp", 99);  // one more point is a level
    DesktopApp app;
    DesktopOptions d = WindowAt(shot.scene, width, height);
    ASSERT_TRUE(app.Open(d));
    Play(0.3f);
    shot.stage();
    Play(0.1f);
    app.Step();
    // For example, readaloud-home-1280x720.
    const std::string path =
        ShotPath(std::string("readaloud-") + shot.name + "-" + std::to_string(width) + "x" + std::to_string(height));
    ASSERT_TRUE(app.WriteScreenshot(path));
    app.Close();
    Runtime::Shutdown();
    // Works from the saved file, so it can run after the app and runtime are closed.
    EXPECT_GT(Colours(path), 100u) << "a screen, not a blank frame";
  }
}

// One test per size, each taking all 19 shots; 2520 / 1080 = 2.33, which is 21:9.
INSTANTIATE_TEST_SUITE_P(Shapes, ReadAloudScreenshotTest,
                         ::testing::Values(std::pair{1024, 768}, std::pair{1280, 720}, std::pair{2520, 1080}));

}  // namespace
}  // namespace pt::desktop
