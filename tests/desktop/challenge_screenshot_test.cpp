// The style challenge as a player sees it, saved under build/shots/ at 4:3, 16:9 and 21:9: a duel
// open for the vote, the same duel with its counts revealed and marked, the reward panel after the
// fifth duel, and the way home once it is paid.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "fashion/ChalangeManager.h"
#include "ShotSupport.h"
#include "platform/backend/desktop/DesktopApp.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"

namespace pt::desktop {
namespace {

using namespace shots;

TEST(ChallengeScreenshotTest, ADuelOpenRevealedAndTheRewardAtEveryShape) {
  if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  const struct {
    int w, h;
  } shapes[] = {{1024, 768}, {1280, 720}, {2520, 1080}};
  for (const auto& shape : shapes) {
    const std::string tag = std::to_string(shape.w) + "x" + std::to_string(shape.h);
    SCOPED_TRACE(tag);
    Runtime::Init(RuntimeOptions{});
    Store::SetInt("coins", 350);
    DesktopApp app;
    DesktopOptions d = WindowAt("challenge", shape.w, shape.h);
    ASSERT_TRUE(app.Open(d));
    RewardedVideo::SetScripted(true);
    Steps(app, 70);  // past the opening second: the first duel dressed on its stands
    ChalangeManager* challenge = Runtime::scene().FindObjectOfType<ChalangeManager>(true);
    ASSERT_NE(challenge, nullptr);
    const std::string open = ShotPath("challenge-duel-" + tag);
    EXPECT_TRUE(app.WriteScreenshot(open));
    challenge->VoteRight();
    Steps(app, 62);
    const std::string revealed = ShotPath("challenge-revealed-" + tag);
    Steps(app, 130);  // and the duel's mark
    EXPECT_TRUE(app.WriteScreenshot(revealed));
    // The other four duels at ten times the pace, alternating sides, to the reward panel.
    Time::setTimeScale(10);
    Steps(app, 14);  // the second duel set up
    for (int duel = 1; duel < ChalangeManager::kDuels; ++duel) {
      duel % 2 ? challenge->VoteLeft() : challenge->VoteRight();
      Steps(app, 36);  // 6 s: each of the three waits may end up to a frame late
    }
    Time::setTimeScale(1);
    ASSERT_TRUE(challenge->rewardPanel->activeSelf());
    Steps(app, 3);
    const std::string reward = ShotPath("challenge-reward-" + tag);
    EXPECT_TRUE(app.WriteScreenshot(reward));
    challenge->DoubleReward();
    Steps(app, 100);  // the level bar redrawn 1.5 s after the grant
    const std::string done = ShotPath("challenge-done-" + tag);
    EXPECT_TRUE(app.WriteScreenshot(done));
    for (const std::string& shot : {open, revealed, reward, done}) EXPECT_GT(Colours(shot), 40u) << shot;
    app.Close();
    RewardedVideo::SetScripted(false);
    Runtime::Shutdown();
  }
}

}  // namespace
}  // namespace pt::desktop
