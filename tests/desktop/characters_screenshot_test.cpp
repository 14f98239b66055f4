// The town's street characters as a player sees them, saved under build/shots/ at 4:3, 16:9 and
// 21:9: the talk panel open in front of one, and one following with the stop button shown.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "characters/AICharacter.h"
#include "characters/SpeakSystem.h"
#include "ShotSupport.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "platform/store.h"

namespace pt::desktop {
namespace {

using namespace shots;

// The avatar steps up to Poppy, as a player walking up to her would.
void MeetPoppy() {
  GameObject* poppy = Runtime::scene().Find("StreetLife/People/Poppy");
  GameObject* avatar = Runtime::scene().FindWithTag("Player");
  const Vector3 at = poppy->transform().position() + poppy->transform().forward() * 1.1f;
  avatar->transform().setPosition(at);
  avatar->transform().LookAt({poppy->transform().position().x, at.y, poppy->transform().position().z});
  Physics::SyncTransforms();
}

struct Shot {
  const char* name;
  void (*stage)(DesktopApp& app);
};

const Shot kShots[] = {
    {"town_talk", [](DesktopApp& app) {
       Play(app, 2.0f);
       MeetPoppy();
       Play(app, 0.2f);
       Runtime::scene().Find("Canvas/Talk/TalkPanel")->SetActive(true);
       Play(app, 0.2f);
     }},
    {"town_follow", [](DesktopApp& app) {
       Play(app, 2.0f);
       MeetPoppy();
       Play(app, 0.2f);
       Runtime::scene().FindObjectOfType<SpeakSystem>()->ShowButton(false);
       Runtime::scene().FindObjectOfType<SpeakSystem>()->FollowPlayer(true);
       Play(app, 3.0f);
     }},
};

class CharactersScreenshotTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  }
};

TEST_P(CharactersScreenshotTest, TheTalkPanelAndAFollowerShowOverTheTown) {
  const int width = GetParam();
  for (const Shot& shot : kShots) {
    SCOPED_TRACE(shot.name);
    RuntimeOptions o;
    o.seed = 11;
    Runtime::Init(o);
    Store::SetInt("Miaselected", 1);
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
INSTANTIATE_TEST_SUITE_P(Aspects, CharactersScreenshotTest, ::testing::Values(960, 1280, 1680));

}  // namespace
}  // namespace pt::desktop
