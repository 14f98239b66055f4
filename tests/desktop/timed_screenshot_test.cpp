// The menu's timed treats as a player sees them, saved under build/shots/ at 4:3, 16:9 and 21:9:
// the treats card, the prize wheel turning, and the seven-day calendar with a day collected.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "ShotSupport.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/data.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"

namespace pt::desktop {
namespace {

using namespace shots;

// Finds the object by path, matches a component's registered type name against `type`, and invokes
// `op` on the first match with no arguments. A failed ASSERT or FAIL returns from this helper
// alone, so the calling test records the failure and carries on with its next step.
void Call(const char* path, const char* type, const char* op) {
  GameObject* o = Runtime::scene().Find(path);
  ASSERT_NE(o, nullptr) << path;
  for (const auto& c : o->components())
    if (const ComponentType* t = ComponentRegistry::Of(*c); t && t->name == type) {
      ASSERT_TRUE(ComponentRegistry::Call(*c, op, {})) << op;
      return;
    }
  FAIL() << "no " << type << " on " << path;
}

TEST(TimedScreenshotTest, TheTreatsTheWheelAndTheCalendarAtEveryShape) {
  if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  const struct {
    int w, h;
  } shapes[] = {{1024, 768}, {1280, 720}, {2520, 1080}};
  for (const auto& shape : shapes) {
    const std::string tag = std::to_string(shape.w) + "x" + std::to_string(shape.h);
    SCOPED_TRACE(tag);
    Runtime::Init(RuntimeOptions{});
    // The clock and the stored keys are set after Init and before the window opens, so the scene
    // loads with the same date and the same player at each shape.
    Clock::Pin(Clock::TicksFromDate(2026, 12, 22, 9, 0, 0));
    Store::SetInt("Miaselected", 1);
    Store::SetInt("privacy", 1);
    Store::SetInt("firsttuto", 1);
    DesktopApp app;
    DesktopOptions d = WindowAt("home", shape.w, shape.h);
    ASSERT_TRUE(app.Open(d));
    RewardedVideo::SetScripted(true);
    Steps(app, 5);
    const std::string home = ShotPath("timed-home-" + tag);
    EXPECT_TRUE(app.WriteScreenshot(home));
    Call("Canvas/TimedRewards/Treats", "Button", "Click");
    Steps(app, 5);
    const std::string treats = ShotPath("timed-treats-" + tag);
    EXPECT_TRUE(app.WriteScreenshot(treats));
    Call("Canvas/TimedRewards/TreatsPanel/Card/DailyGifts/Go", "Button", "Click");
    Steps(app, 2);
    const std::string offered = ShotPath("timed-calendar-offered-" + tag);
    EXPECT_TRUE(app.WriteScreenshot(offered));
    Call("Canvas/TimedRewards/CalendarPanel/Card/Collect", "Button", "Click");
    // The reward panel is hidden before the steps that lead up to the shot, which keeps it out of
    // the calendar's picture.
    Call("Canvas/RewardPanel", "PanelSwitch", "Hide");
    Steps(app, 80);
    const std::string calendar = ShotPath("timed-calendar-" + tag);
    EXPECT_TRUE(app.WriteScreenshot(calendar));
    Call("Canvas/TimedRewards/CalendarPanel", "PanelSwitch", "Hide");
    Store::DeleteKey("SpineTime");
    Store::SetString("Spine", "0");
    Call("Canvas/TimedRewards/WheelPanel", "PanelSwitch", "Show");
    Steps(app, 2);
    Call("Canvas/TimedRewards/WheelPanel/Image/BuyPlay", "Button", "Click");
    // The shot comes this many steps after the click, to catch the wheel while it is still
    // turning.
    Steps(app, 40);
    const std::string wheel = ShotPath("timed-wheel-" + tag);
    EXPECT_TRUE(app.WriteScreenshot(wheel));
    // Colours are counted once all five files are written, so one dull picture does not stop the
    // later ones from being saved.
    for (const std::string& shot : {home, treats, offered, calendar, wheel}) EXPECT_GT(Colours(shot), 40u) << shot;
    app.Close();
    // Scripted videos and the pinned clock are undone at the end of each pass, so neither carries
    // over to the next test.
    RewardedVideo::SetScripted(false);
    Clock::UseSystemClock();
    Runtime::Shutdown();
  }
}

}  // namespace
}  // namespace pt::desktop
