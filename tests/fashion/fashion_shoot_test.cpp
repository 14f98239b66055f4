// The photo shoot's reward at a level above the first: the points use the level read before the
// grant, so a level gained by this very grant does not change the amount.
#include <gtest/gtest.h>

#include <string>

#include "fashion/MyFashionManager.h"
#include "platform/ui.h"
#include "town/town_fixture.h"

namespace pt {
namespace {

class FashionShootTest : public TownTest {};

TEST_F(FashionShootTest, TheRewardUsesTheLevelFromBeforeTheGrantThatRaisesIt) {
  // Scores 5, 9 and 14 at level 3: 84 points (168 doubled) and 100 coins (200). From 290 XP both
  // reach level 4's threshold of 300; read after the grant, level 4 would have paid 112 (224).
  const struct {
    bool video;
    int points, xp, coins;
  } cases[] = {{false, 84, 290 + 84 - 300, 1100}, {true, 168, 290 + 168 - 300, 1200}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.video ? "doubled" : "claimed");
    SetUp();
    Store::SetInt("level", 3);
    Store::SetInt("xp", 290);
    Store::SetInt("coins", 1000);
    ASSERT_TRUE(SceneManager::LoadScene("fashion"));
    Frames(1);
    MyFashionManager* shoot = Runtime::scene().FindObjectOfType<MyFashionManager>(true);
    ASSERT_NE(shoot, nullptr);
    shoot->fashionS = 5;
    shoot->stylS = 9;
    shoot->PictureS = 14;
    RewardedVideo::SetScripted(k.video);
    for (int request = 0; request < 4; ++request) shoot->TakePicture();
    ASSERT_TRUE(shoot->ended());
    EXPECT_EQ(shoot->xp->text(), "84");
    Seconds(3.05f);
    ASSERT_TRUE(shoot->PanelReward->activeSelf());
    k.video ? shoot->DoubleReward() : shoot->claimReward();
    EXPECT_EQ(Store::GetInt("level"), 4);
    EXPECT_EQ(Store::GetInt("xp"), k.xp) << k.points << " points at level 3";
    EXPECT_EQ(Store::GetInt("coins"), k.coins);
    TearDown();
  }
  SetUp();
}

}  // namespace
}  // namespace pt
