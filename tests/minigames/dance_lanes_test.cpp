// The dance battle's lanes and bar on the real dance scene: hit zones, presses, the opponent's
// chance, arrow lifetimes and the tug of war.
#include <cmath>
#include <vector>

#include "minigames/dance_fixture.h"
#include "platform/audio.h"
#include "platform/random.h"

namespace pt {
namespace {

// Each case sends all its pulls but the last, checks that the match is still open, then lets the
// last one decide it. The bar starts at 0.5 and a hit moves it 0.05, so ten net hits reach an end.
TEST_F(DanceTest, TenNetHitsFromHalfFullDecideTheMatchWhateverTheOrder) {
  struct Case {
    const char* name;
    std::vector<float> pulls;
    bool win;
  };
  // Seven rounds of +, -, -, + make 28 pulls that cancel out: the fill goes 0.55, 0.5, 0.45, 0.5
  // and never nears an end. They also pile up float rounding, which must not change how many net
  // hits decide.
  std::vector<float> mixed;
  for (int i = 0; i < 7; ++i) mixed.insert(mixed.end(), {0.05f, -0.05f, -0.05f, 0.05f});
  std::vector<float> mixedThenWin = mixed;
  mixedThenWin.insert(mixedThenWin.end(), 10, 0.05f);
  std::vector<float> mixedThenLose = mixed;
  mixedThenLose.insert(mixedThenLose.end(), 10, -0.05f);
  const Case cases[] = {{"ten player hits", std::vector<float>(10, 0.05f), true},
                        {"ten opponent hits", std::vector<float>(10, -0.05f), false},
                        {"a long tussle, then ten player hits", mixedThenWin, true},
                        {"a long tussle, then ten opponent hits", mixedThenLose, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    HoldTheIntro();
    // SetUp runs once for the whole test, not per case, so without this the result lines of the
    // case before would be counted again.
    Log::ClearCaptured();
    SliderProgressionController* bar = Bar();
    // Stops one pull early. For ten player hits that is nine pulls: 0.5 + 9 * 0.05 = 0.95.
    for (size_t i = 0; i + 1 < c.pulls.size(); ++i) bar->updateSlider(c.pulls[i]);
    EXPECT_FALSE(bar->matchDecided()) << "one hit short of ten net is still open";
    bar->updateSlider(c.pulls.back());
    EXPECT_TRUE(bar->matchDecided());
    // Compared exactly: the fill must rest on the limit itself, not a rounding error beside it.
    EXPECT_EQ(bar->fill(), c.win ? 1.0f : 0.0f);
    EXPECT_EQ(Count("Player Win"), c.win ? 1 : 0);
    EXPECT_EQ(Count("Player Loose"), c.win ? 0 : 1);
    EXPECT_EQ(GameDanceManager::currentState, GameDanceManager::GameState::end);
    EXPECT_TRUE(Find(c.win ? "Canvas/WinPanel" : "Canvas/LoosePanel")->activeInHierarchy());
    EXPECT_FALSE(Find(c.win ? "Canvas/LoosePanel" : "Canvas/WinPanel")->activeInHierarchy());
    // The avatar moves against the sign of the pull, so a win ends at -50. In the mixed cases the
    // first 28 steps cancel and only the last ten show.
    EXPECT_FLOAT_EQ(AvatarX(), c.win ? -50.0f : 50.0f) << "5 units per net hit";
  }
}

TEST_F(DanceTest, TheAvatarStepsFiveUnitsEvenWhenTheFillClampsAtItsLimit) {
  Open();
  HoldTheIntro();
  SliderProgressionController* bar = Bar();
  // One large pull brings the fill from 0.5 to 0.97, just short of the limit, and moves the avatar
  // by 100 times the pull.
  bar->updateSlider(0.47f);
  EXPECT_FLOAT_EQ(AvatarX(), -47.0f);
  bar->updateSlider(0.05f);  // 0.97 + 0.05 clamps to 1: the fill moves 0.03, the avatar 5
  EXPECT_EQ(bar->fill(), 1.0f);
  EXPECT_FLOAT_EQ(AvatarX(), -52.0f);
}

TEST_F(DanceTest, TheFirstResultIsFinal) {
  Open();
  HoldTheIntro();
  SliderProgressionController* bar = Bar();
  for (int i = 0; i < 10; ++i) bar->updateSlider(-0.05f);
  ASSERT_EQ(Count("Player Loose"), 1);
  // The fill cannot show a late opponent hit, as it would clamp at 0 anyway. The avatar can: one
  // more step would take it from 50 to 55.
  const float avatar = AvatarX();
  // A last opponent hit on the empty bar, then a player hit: neither moves anything or reports.
  bar->updateSlider(-0.05f);
  bar->updateSlider(0.05f);
  EXPECT_EQ(bar->fill(), 0.0f);
  EXPECT_EQ(AvatarX(), avatar);
  EXPECT_EQ(Count("Player Loose"), 1);
  EXPECT_EQ(Count("Player Win"), 0);
  EXPECT_EQ(GameDanceManager::currentState, GameDanceManager::GameState::end) << "a loss does not resume play";
  EXPECT_FALSE(UiManager::instance->alive());
  // Lanes stop spawning for good: no arrow comes in the next seconds.
  Seconds(8);
  EXPECT_EQ(ArrowsAlive(), 0);
}

TEST_F(DanceTest, APressBeforeTheArrowArrivesCostsNothingAndAHitCountsOnce) {
  Open();
  HoldTheIntro();
  ArrowController* lane = Lane("Left");
  MovingArrowController* arrow = PlaceArrow(*lane, "templates/dance/arrow_left.json", 80);  // just above the zone
  // The fixture runs one physics step per frame, so the lane has had two steps in which to notice
  // the arrow.
  Frames(2);
  EXPECT_FALSE(lane->canBeClicked);
  Log::ClearCaptured();
  At<Button>("Canvas/PlayerLanes/Left/Button")->Click();
  EXPECT_EQ(Count("Arrow Not in place"), 1);
  EXPECT_EQ(Bar()->fill(), 0.5f);
  EXPECT_EQ(UiManager::instance->score(), 0);
  EXPECT_FALSE(arrow->hit());
  Frames(1);
  EXPECT_TRUE(Find("Canvas/PlayerLanes/Left/Zone/Miss")->activeInHierarchy()) << "a miss is seen";
  // Half a second later the miss cloud must have hidden itself again.
  Frames(30);
  EXPECT_FALSE(Find("Canvas/PlayerLanes/Left/Zone/Miss")->activeInHierarchy());

  // PlaceArrow leaves the arrow without speed, so only this move brings it in: 80 units above the
  // centre is outside the zone, 40 is inside.
  arrow->transform().setPosition(lane->transform().position() + Vector3(0, 40, 0));  // now in the zone
  Frames(1);
  ASSERT_TRUE(lane->canBeClicked);
  At<Button>("Canvas/PlayerLanes/Left/Button")->Click();
  EXPECT_TRUE(arrow->hit());
  EXPECT_FLOAT_EQ(Bar()->fill(), 0.55f);
  EXPECT_EQ(UiManager::instance->score(), 1);
  EXPECT_EQ(arrow->transform().position(), lane->transform().position()) << "a hit arrow jumps onto the lane";
  EXPECT_EQ(Find("Canvas/PlayerLanes/Left/Zone")->GetComponent<Animator>()->GetBool("popup"), true);
  Frames(1);
  EXPECT_TRUE(Find("Canvas/PlayerLanes/Left/Zone/Pop")->activeInHierarchy()) << "a hit is seen";
  EXPECT_TRUE(At<AudioSource>("Canvas/PlayerLanes/Left/Zone/Pop")->isPlaying()) << "and heard";
  // The same arrow again, at once and after it has left the zone: nothing more.
  At<Button>("Canvas/PlayerLanes/Left/Button")->Click();
  Frames(1);
  At<Button>("Canvas/PlayerLanes/Left/Button")->Click();
  EXPECT_FLOAT_EQ(Bar()->fill(), 0.55f);
  EXPECT_EQ(UiManager::instance->score(), 1);
  EXPECT_FALSE(lane->canBeClicked);
  // Just past the 0.6 seconds and far short of an arrow's full lifetime, so it is the hit that
  // removes the arrow, not its age.
  Seconds(0.7f);
  EXPECT_EQ(ArrowsAlive(), 0) << "a hit arrow goes 0.6 seconds later";
}

TEST_F(DanceTest, AnArrowLetThroughShowsTheLanesMissCloud) {
  Open();
  HoldTheIntro();
  ArrowController* lane = Lane("Down");
  MovingArrowController* arrow = PlaceArrow(*lane, "templates/dance/arrow_down.json", 0);
  Frames(2);
  ASSERT_TRUE(lane->canBeClicked);
  arrow->GetComponent<Rigidbody2D>()->velocity = Vector2{0, -200};
  GameObject* miss = Find("Canvas/PlayerLanes/Down/Zone/Miss");
  bool seen = false;
  // Looks after every frame because the cloud shows only briefly and one late check could miss it.
  // At 200 units a second the arrow falls about 3.3 units a frame, so 40 frames allow about 133
  // units to leave the zone.
  for (int i = 0; i < 40 && !seen; ++i) {
    Frames(1);
    seen = miss->activeInHierarchy();
  }
  EXPECT_TRUE(seen);
  EXPECT_FALSE(lane->canBeClicked);
  EXPECT_EQ(Bar()->fill(), 0.5f) << "a miss costs nothing";
}

TEST_F(DanceTest, ALaneKeepsEveryArrowInsideItsZone) {
  Open();
  HoldTheIntro();
  ArrowController* lane = Lane("Up");
  MovingArrowController* first = PlaceArrow(*lane, "templates/dance/arrow_up.json", 20);
  // A frame between the two placements makes the order of entry certain. Age counts, not height:
  // the first arrow stands above the second and is still hit first.
  Frames(1);
  MovingArrowController* second = PlaceArrow(*lane, "templates/dance/arrow_up.json", -20);
  Frames(1);
  ASSERT_EQ(lane->arrowsInside(), 2u);
  lane->TaskOnClick();
  EXPECT_TRUE(first->hit()) << "the oldest arrow inside is hit first";
  EXPECT_FALSE(second->hit());
  Frames(2);  // the hit arrow turns static and leaves the zone
  EXPECT_TRUE(lane->canBeClicked) << "the leaving arrow does not disarm the lane holding another";
  lane->TaskOnClick();
  EXPECT_TRUE(second->hit());
  EXPECT_FLOAT_EQ(Bar()->fill(), 0.6f);
  EXPECT_EQ(UiManager::instance->score(), 2);
}

TEST_F(DanceTest, AnArrowGoneAtTheEndOfItsLifeLeavesNoReferenceInItsLane) {
  Open();
  HoldTheIntro();
  ArrowController* lane = Lane("Right");
  PlaceArrow(*lane, "templates/dance/arrow_right.json", 0);  // parked in the zone, never pressed
  Frames(2);
  ASSERT_TRUE(lane->canBeClicked);
  // The two frames already run count toward the arrow's life, so this wait ends just after it. The
  // press that follows must find an empty lane, not an arrow that is gone.
  Seconds(MovingArrowController::kLifetime);
  EXPECT_EQ(ArrowsAlive(), 0);
  Log::ClearCaptured();
  lane->TaskOnClick();
  EXPECT_EQ(Count("Arrow Not in place"), 1);
  EXPECT_EQ(Bar()->fill(), 0.5f);
}

TEST_F(DanceTest, EveryArrowIsGoneSevenSecondsAfterTheLanesStop) {
  Open();
  Seconds(kIntro + 20);  // a match with nobody pressing: the lanes spawn at their own pace
  EXPECT_GT(ArrowsAlive(), 0);
  EXPECT_LE(ArrowsAlive(), 4 * 4 + 4 * 4) << "each lane has at most a few arrows alive in 7 seconds";
  // Setting the shared state directly stops the spawning without a result, so the arrows can only
  // go by their own lifetime.
  GameDanceManager::currentState = GameDanceManager::GameState::end;
  // An arrow spawned just before the stop lives longest; the extra 0.1 seconds covers frame
  // rounding.
  Seconds(MovingArrowController::kLifetime + 0.1f);
  EXPECT_EQ(ArrowsAlive(), 0);
}

// Each physics step an arrow spends in the opponent's zone is one chance in ten: over seeded runs
// the share of arrows hit within n steps follows 1 - 0.9^n.
TEST_F(DanceTest, TheOpponentHitsAnArrowWithinNStepsWithChanceOneMinusNineTenthsToTheN) {
  Open();
  HoldTheIntro();
  // A fixed seed gives the same hits on every run, so the tolerance below cannot fail now and then
  // by chance.
  Random::InitState(2024);
  OpponentArrowController* lane = RivalLane("Down");
  SliderProgressionController* bar = Bar();
  constexpr int kTrials = 400, kSteps = 30;
  std::vector<int> hitAt;  // the attempt that hit, 1-based; kSteps + 1 when none did
  for (int trial = 0; trial < kTrials; ++trial) {
    MovingArrowController* arrow = PlaceArrow(*lane, "templates/dance/opponent_arrow_down.json", 0);
    Log::ClearCaptured();
    int attempts = 0;
    for (int step = 0; step < kSteps && !arrow->hit(); ++step) {
      Frames(1);
      // Attempts are counted from the lane's own log lines, not from frames, so a frame in which
      // the lane did not try does not shift the result.
      attempts = Count("Can Be Clicked");
    }
    hitAt.push_back(arrow->hit() ? attempts : kSteps + 1);
    // An opponent hit pulls the bar 0.05 toward empty, and this gives it back. Without it the
    // tenth hit would end the match and later trials would measure nothing.
    if (arrow->hit()) bar->updateSlider(0.05f);  // keeps the match open for the next trial
    Runtime::scene().Destroy(&arrow->gameObject());
    Frames(1);
  }
  ASSERT_FALSE(bar->matchDecided());
  for (int n : {1, 5, 10, 20}) {
    SCOPED_TRACE(n);
    int within = 0;
    // Trials without a hit are stored as 31, above the largest n of 20, so they never count as
    // within.
    for (int h : hitAt) within += h <= n;
    const double expected = 1 - std::pow(0.9, n);
    // The standard deviation of a share over 400 trials. For n = 1 it is sqrt(0.1 * 0.9 / 400) =
    // 0.015, which allows 0.07 either side of 0.1.
    const double sd = std::sqrt(expected * (1 - expected) / kTrials);
    EXPECT_NEAR(double(within) / kTrials, expected, 4 * sd + 0.01);
  }
}

TEST_F(DanceTest, TheLaneKeysPressTheLaneButtons) {
  Open();
  HoldTheIntro();
  ArrowController* lane = Lane("Down");
  PlaceArrow(*lane, "templates/dance/arrow_down.json", 0);
  Frames(2);
  ASSERT_TRUE(lane->canBeClicked);
  CrossInput::SetButtonDown("Dance Down");
  Frames(1);
  // Released after a single frame so that the button does not stay held.
  CrossInput::SetButtonUp("Dance Down");
  EXPECT_FLOAT_EQ(Bar()->fill(), 0.55f) << "judged in the frame the key arrives";
  EXPECT_EQ(UiManager::instance->score(), 1);
}

}  // namespace
}  // namespace pt
