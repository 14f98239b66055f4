// The race and the school as a player sees them, saved under build/shots/ at 4:3, 16:9 and 21:9:
// the countdown, the race under way with the race bar, the win display, the desk's sit button
// and the quiz card. Each picture must show the world with the screen parts over it.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "minigames/QuizQuestion.h"
#include "minigames/RaceManager.h"
#include "minigames/SchoolManager.h"
#include "ShotSupport.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/store.h"

namespace pt::desktop {
namespace {

using namespace shots;

struct Shot {
  const char* name;
  const char* place;  // where in town the player starts
  void (*stage)(DesktopApp& app);
};

// Game frames without drawing each one (the software renderer is slow); the window draws the
// last state when the picture is taken.
RaceManager* Race() { return Runtime::scene().FindObjectOfType<RaceManager>(true); }

const Shot kShots[] = {
    {"race_countdown", "UnicornRace", [](DesktopApp& app) {
       Random::InitState(10);
       Race()->StartRace();
       Play(app, 4.6f);
     }},
    {"race_running", "UnicornRace", [](DesktopApp& app) {
       Random::InitState(10);
       Race()->StartRace();
       Play(app, 9.5f);
     }},
    {"race_win", "UnicornRace", [](DesktopApp& app) {
       Random::InitState(10);
       Race()->StartRace();
       Play(app, 8.2f);
       Race()->CheckRace(true);
       Play(app, 0.5f);
     }},
    {"school_desk", "School", [](DesktopApp& app) {
       Runtime::scene().FindObjectOfType<SchoolManager>(true)->GoToSchool();
       Runtime::scene().Find("Canvas/SchoolHud/SitButton")->SetActive(true);
       Play(app, 0.5f);
     }},
    {"school_quiz", "School", [](DesktopApp& app) {
       Runtime::scene().FindObjectOfType<SchoolManager>(true)->GoToSchool();
       for (const char* aside : {"Canvas/TravelBar", "TouchControls", "Canvas/SchoolHud/SchoolClock"})
         Runtime::scene().Find(aside)->SetActive(false);
       Runtime::scene().Find("Canvas/Quiz")->SetActive(true);
       Runtime::scene().FindObjectOfType<QuizQuestion>(true)->FirtSit();
       Play(app, 0.5f);
     }},
};

class RaceSchoolScreenshotTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  }
};

TEST_P(RaceSchoolScreenshotTest, ScreensShowTheWorldWithTheirPartsOverIt) {
  const int width = GetParam();
  for (const Shot& shot : kShots) {
    SCOPED_TRACE(shot.name);
    RuntimeOptions o;
    o.seed = 11;
    Runtime::Init(o);
    Store::SetInt("Miaselected", 1);
    Store::SetString("MyPosition", shot.place);
    DesktopApp app;
    DesktopOptions d = WindowAt("town", width, 720);
    ASSERT_TRUE(app.Open(d));
    Play(app, 0.3f);
    shot.stage(app);
    const std::string path = ShotPath(std::string(shot.name) + "-" + std::to_string(width) + "x720");
    ASSERT_TRUE(app.WriteScreenshot(path));
    app.Close();
    Runtime::Shutdown();
    EXPECT_GT(Colours(path), 200u) << "a world with screen parts, not a blank frame";
  }
}

// 4:3, 16:9 and 21:9 at the same height.
INSTANTIATE_TEST_SUITE_P(Aspects, RaceSchoolScreenshotTest, ::testing::Values(960, 1280, 1680));

}  // namespace
}  // namespace pt::desktop
