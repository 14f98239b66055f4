// The grown-ups' screens in the window at 4:3, 16:9 and 21:9, saved under build/shots/ for people to
// look at: the parental gate asking before the settings, the settings panel, and its second
// question before starting over. Each must be a real picture, not a blank frame.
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
#include "services/ParentalGate.h"
#include "services/SettingsPanel.h"

namespace pt::desktop {
namespace {

using namespace shots;

class SettingsScreenshotShapes : public ::testing::TestWithParam<int> {};

TEST_P(SettingsScreenshotShapes, TheGateAndTheSettingsShowAtEveryScreenShape) {
  if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  const int width = GetParam();
  InitReturningPlayer(11);
  DesktopApp app;
  DesktopOptions d = WindowAt("home", width, 720);
  ASSERT_TRUE(app.Open(d));
  for (int i = 0; i < 20; ++i) Runtime::Frame(1.0f / 60);
  Scene& scene = Runtime::scene();
  SettingsPanel* settings = scene.FindObjectOfType<SettingsPanel>();
  ASSERT_NE(settings, nullptr);

  const std::function<void()> stages[] = {
      [&] { settings->Open(); },
      [&] {
        ParentalGate* gate = ParentalGate::Instance;
        ASSERT_NE(gate, nullptr);
        for (char c : gate->expectedAnswer()) gate->Digit(c - '0');
        gate->Submit();
      },
      [&] { settings->AskReset(); },
  };
  const char* names[] = {"gate", "settings", "settings-start-over"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    stages[i]();
    for (int f = 0; f < 3; ++f) Runtime::Frame(1.0f / 60);
    app.Step();
    const std::string path = ShotPath(std::string(names[i]) + "-" + std::to_string(width) + "x720");
    ASSERT_TRUE(app.WriteScreenshot(path));
    EXPECT_GT(Colours(path, 3), 100u) << "not blank";
  }
  EXPECT_TRUE(scene.Find("Settings/Panel/Card/Confirm")->activeInHierarchy());
  app.Close();
  Runtime::Shutdown();
}

// 4:3, 16:9 and 21:9 at the same height.
INSTANTIATE_TEST_SUITE_P(Aspects, SettingsScreenshotShapes, ::testing::Values(960, 1280, 1680));

}  // namespace
}  // namespace pt::desktop
