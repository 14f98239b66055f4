// The dance battle's match on the real dance scene: the intro, the result, the reward, the
// dancer preview, the opponent and the scene's buttons.
#include <string>

#include "characters/MusicCharacter.h"
#include "minigames/ButtonManager.h"
#include "minigames/UIManager.h"
#include "minigames/dance_fixture.h"
#include "platform/audio.h"
#include "platform/random.h"
#include "platform/settings.h"
#include "services/ParentalGate.h"

namespace pt {
namespace {

TEST_F(DanceTest, TheIntroPlaysTheStartSoundThenTheMusicAndOnlyThenArrowsCome) {
  Open();
  AudioSource* go = At<AudioSource>("GoSound");
  AudioSource* music = At<AudioSource>("Music");
  // The state is `end` before the first play as well as after a result, which keeps the lanes
  // quiet during the intro.
  EXPECT_EQ(GameDanceManager::currentState, GameDanceManager::GameState::end);
  // The waits add up around the six-second intro: 1.1, then 5.9 just before its end, then 6.1 just
  // after it.
  Seconds(1.1f);
  EXPECT_TRUE(go->isPlaying());
  EXPECT_FALSE(music->isPlaying());
  Seconds(4.8f);
  EXPECT_FALSE(music->isPlaying());
  EXPECT_EQ(ArrowsAlive(), 0) << "no arrow during the intro, though every lane's first wait is over";
  Seconds(0.2f);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(GameDanceManager::currentState, GameDanceManager::GameState::play);
  EXPECT_FALSE(Find("Canvas/GetReady")->activeInHierarchy());
  // Four player lanes and four rival lanes, one arrow each.
  EXPECT_EQ(ArrowsAlive(), 8) << "every lane's first arrow comes on the first frame of play";
}

TEST_F(DanceTest, ASecondVisitPlaysLikeTheFirst) {
  Open();
  Seconds(kIntro + 0.1f);
  // The first match is played to a win so that the class-wide state is left as a finished match
  // leaves it.
  for (int i = 0; i < 10; ++i) Bar()->updateSlider(0.05f);
  ASSERT_EQ(GameDanceManager::currentState, GameDanceManager::GameState::end);
  UiManager* first = UiManager::instance;

  // Leaving the scene must clear the static pointers, or the next visit would find the old manager
  // still registered.
  ASSERT_TRUE(SceneManager::LoadScene("home"));
  Frames(1);
  EXPECT_EQ(UiManager::instance, nullptr);
  EXPECT_EQ(GameDanceManager::instantce, nullptr);
  EXPECT_EQ(ArrowController::lastStarted(), nullptr);

  Open();
  ASSERT_NE(UiManager::instance, nullptr) << "the new match manager is not taken for a duplicate";
  EXPECT_NE(UiManager::instance, first);
  EXPECT_TRUE(UiManager::instance->alive());
  EXPECT_NE(GameDanceManager::instantce, nullptr);
  // The second intro must run its full length again: nothing at 5.8 seconds, play by 6.1.
  Seconds(kIntro - 0.2f);
  EXPECT_EQ(ArrowsAlive(), 0);
  Seconds(0.3f);
  EXPECT_EQ(GameDanceManager::currentState, GameDanceManager::GameState::play);
  EXPECT_GT(ArrowsAlive(), 0);
  Bar()->updateSlider(0.05f);
  EXPECT_FLOAT_EQ(Bar()->fill(), 0.55f);
}

TEST_F(DanceTest, TheRewardPaysOnceAndTheDoubleNeedsAVideo) {
  struct Case {
    const char* name;
    bool videoAtEnd;
    bool pressDouble;
    int coins, xp;
    bool doubleShown;
  };
  const Case cases[] = {{"claim, no video", false, false, 100, 10, false},
                        {"claim while a video is ready", true, false, 100, 10, true},
                        {"double with a video", true, true, 200, 20, true},
                        {"double pressed without a video", false, true, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one SetUp, so the save is emptied here; coins from an earlier case would add
    // to this one's. The video is scripted before the match ends because that decides whether
    // Double is shown.
    Store::DeleteAll();
    RewardedVideo::SetScripted(c.videoAtEnd);
    Open();
    HoldTheIntro();
    for (int i = 0; i < 10; ++i) Bar()->updateSlider(-0.05f);  // the loser is paid too
    EXPECT_TRUE(Find("Canvas/Reward")->activeInHierarchy());
    EXPECT_EQ(Find("Canvas/Reward/Double")->activeInHierarchy(), c.doubleShown);
    EXPECT_EQ(At<Text>("Canvas/Reward/RewardText")->text(), "100   +   10 XP");
    UiManager* match = UiManager::instance;
    // Pressed twice on purpose: the second press must add nothing, so a claim stays at 100 coins
    // and a double at 200.
    for (int press = 0; press < 2; ++press) c.pressDouble ? match->DoubleReward() : match->claimReward();
    EXPECT_EQ(Store::GetInt("coins"), c.coins);
    EXPECT_EQ(Store::GetInt("xp"), c.xp);
    // An unpaid double must leave Claim on show and Next hidden, so the player can still collect
    // the plain reward.
    const bool paid = c.coins > 0;
    EXPECT_EQ(Find("Canvas/Reward/Claim")->activeInHierarchy(), !paid);
    EXPECT_EQ(Find("Canvas/Reward/Next")->activeInHierarchy(), paid);
    if (paid) {
      // Hidden once paid even while a video is ready, so a claimed reward cannot be doubled
      // afterwards.
      EXPECT_FALSE(Find("Canvas/Reward/Double")->activeInHierarchy());
    }
    if (c.pressDouble && paid) {
      EXPECT_EQ(RewardedVideo::shownCount(), 1);
      EXPECT_EQ(At<Text>("Canvas/Reward/RewardText")->text(), "200   +   20 XP");
    }
    RewardedVideo::Reset();
  }
}

TEST_F(DanceTest, TheCoinLabelFollowsTheStore) {
  Open();
  // Written straight to the store, with no payout or reload, so the label has to pick up the new
  // value by itself within a frame.
  Store::SetInt("coins", 1234);
  Frames(1);
  EXPECT_EQ(At<Text>("Canvas/CoinBox/CoinsText")->text(), "1234");
}

TEST_F(DanceTest, ThePreviewTurnsThroughTheFourViews) {
  Open();
  // UIManager, which turns the preview, is a different class from UiManager, which runs the match;
  // only the case of one letter tells them apart.
  UIManager* preview = At<UIManager>("Match");
  GameObject* dancer = Find("PlayerDancer");
  Text* label = At<Text>("Canvas/Preview/View/ViewText");
  const char* left[] = {"Right View", "Back View", "Left View", "Front View"};
  const float leftAngles[] = {60, 150, -100, -18};
  // Entry i of both arrays is the view after i + 1 presses. The fourth press is back at the front,
  // which is where the right-arrow loop has to start.
  for (int i = 0; i < 4; ++i) {
    preview->LeftArrow();
    EXPECT_EQ(label->text(), left[i]);
    // Measures the angle between the rotations instead of comparing Euler numbers, since -100 and
    // 260 degrees are the same turn.
    EXPECT_LT(Quaternion::Angle(dancer->transform().rotation(), Quaternion::Euler({0, leftAngles[i], 0})), 0.01f);
  }
  const char* right[] = {"Left View", "Back View", "Right View", "Front View"};
  for (const char* want : right) {
    preview->RightArrow();
    EXPECT_EQ(label->text(), want);
  }
  preview->TriggerBow();
  // The animator needs a frame to act on the trigger before its state can be read.
  Frames(1);
  EXPECT_EQ(Find("PlayerDancer")->GetComponent<Animator>()->GetCurrentStateName(0), "Bow");
}

TEST_F(DanceTest, OneRandomOpponentDancesAndItsPortraitRidesTheBar) {
  const char* dancers[] = {"Bunny", "Penguin", "Cat"};
  const char* portraits[] = {"Sprites/dance/portrait_bunny", "Sprites/dance/portrait_penguin",
                             "Sprites/dance/portrait_cat"};
  bool seen[3] = {};
  // Fixed seeds make the picks repeatable. Each one opens a fresh scene, and the twelve together
  // must bring up all three dancers.
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    Random::InitState(seed);
    Open();
    const int chosen = At<MusicCharacter>("Match")->chosen();
    ASSERT_GE(chosen, 0);
    ASSERT_LT(chosen, 3);
    seen[chosen] = true;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Find(dancers[i])->activeSelf(), i == chosen) << dancers[i];
    EXPECT_EQ(At<Image>("Canvas/Bar/Avatar/RivalFace")->sprite, Resources::LoadSprite(portraits[chosen]));
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(DanceTest, TheSceneButtonsLeaveGoBackOrOpenTheStorePage) {
  Open();
  ButtonManager* buttons = At<ButtonManager>("Match");
  Settings::Set("promo_unicorn_bakery", "https://example.org/store/pastel-puzzles");
  buttons->RateButton();
  EXPECT_TRUE(Device::openedUrls().empty()) << "the store page waits for a grown-up";
  ParentalGate* gate = ParentalGate::Instance;
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(gate->isOpen());
  // Types the answer the gate expects, turning each character into its number: '7' - '0' is 7.
  for (char digit : gate->expectedAnswer()) gate->Digit(digit - '0');
  gate->Submit();
  ASSERT_EQ(Device::openedUrls().size(), 1u);
  EXPECT_EQ(Device::openedUrls()[0], "https://example.org/store/pastel-puzzles");
  Settings::Set("promo_unicorn_bakery", "");
  // The count below stays at 1 because this press adds no address to the one opened before.
  buttons->RateButton();
  EXPECT_EQ(Device::openedUrls().size(), 1u) << "no page set: nothing opens";
  Settings::Clear();

  buttons->ExitThisGame();
  EXPECT_TRUE(Device::quitRequested());
  // Drops the quit request so that it does not carry over into the steps below.
  Device::Reset();

  buttons->Home();
  EXPECT_EQ(Runtime::scene().name(), "Splash") << "loaded at once, between frames";
  // Home has replaced the dance scene, so it is opened afresh and the manager looked up again;
  // `buttons` belonged to the old scene and must not be used from here on. Home leads to Splash,
  // while replay and gooHome both lead to home.
  Open();
  UiManager::instance->replay();
  EXPECT_EQ(Runtime::scene().name(), "home");
  Open();
  UiManager::instance->gooHome();
  EXPECT_EQ(Runtime::scene().name(), "home");
}

TEST_F(DanceTest, TheBackKeyQuits) {
  Open();
  // The key is held for one full frame so that the scene's update sees it, then released.
  InputFeed::KeyDown("escape");
  Frames(1);
  InputFeed::KeyUp("escape");
  EXPECT_TRUE(Device::quitRequested());
}

}  // namespace
}  // namespace pt
