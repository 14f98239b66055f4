// The desktop survey wall in the window at 4:3, 16:9 and 21:9, saved under build/shots/ for people
// to look at: a picture poll as it opens behind the gate, the last poll, and the thank-you page.
// Each must be a real picture, not a blank frame.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "ShotSupport.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/survey_wall.h"
#include "services/DemoSurveyScript.h"
#include "services/ParentalGate.h"

namespace pt::desktop {
namespace {

using namespace shots;

class SurveyScreenshotShapes : public ::testing::TestWithParam<int> {};

TEST_P(SurveyScreenshotShapes, TheWallsPollsAndThanksShowAtEveryScreenShape) {
  if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  const int width = GetParam();
  InitReturningPlayer(11);
  DesktopApp app;
  DesktopOptions d = WindowAt("home", width, 720);
  ASSERT_TRUE(app.Open(d));
  for (int i = 0; i < 20; ++i) Runtime::Frame(1.0f / 60);
  DemoSurveyScript* survey = Runtime::scene().FindObjectOfType<DemoSurveyScript>();
  ASSERT_NE(survey, nullptr);
  ASSERT_TRUE(SurveyWall::IsSurveyAvailable());

  const std::function<void()> stages[] = {
      [&] {
        survey->ShowRewardCenter();
        ParentalGate* gate = ParentalGate::Instance;
        ASSERT_NE(gate, nullptr);
        for (char c : gate->expectedAnswer()) gate->Digit(c - '0');
        gate->Submit();
      },
      [&] {
        SurveyWall::Answer(0);
        SurveyWall::Answer(1);
      },
      [&] { SurveyWall::Answer(2); },
  };
  const char* names[] = {"survey-first-poll", "survey-last-poll", "survey-thanks"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    stages[i]();
    for (int f = 0; f < 3; ++f) Runtime::Frame(1.0f / 60);
    app.Step();
    const std::string path = ShotPath(std::string(names[i]) + "-" + std::to_string(width) + "x720");
    ASSERT_TRUE(app.WriteScreenshot(path));
    EXPECT_GT(Colours(path, 3), 100u) << "not blank";
    EXPECT_TRUE(SurveyWall::open());
  }
  app.Close();
  Runtime::Shutdown();
}

// 4:3, 16:9 and 21:9 at the same height.
INSTANTIATE_TEST_SUITE_P(Aspects, SurveyScreenshotShapes, ::testing::Values(960, 1280, 1680));

}  // namespace
}  // namespace pt::desktop
