// The race's endings that scripts cannot reach on the real grid: a smaller field, opponents that
// never get round, an opponent touching the finish twice, and checkpoints taken out of order.
#include <gtest/gtest.h>

#include "minigames/PlayerRaceManager.h"
#include "minigames/RaceManager.h"
#include "minigames/TargetManager.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace pt {
namespace {

class RaceRulesTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60;

  void SetUp() override {
    Log::SetSink(nullptr);
    Runtime::Init(RuntimeOptions{});
    ComponentRegistry::ResetStatics();
    Store::DeleteAll();
    Store::SetInt("Miaselected", 1);
    ASSERT_TRUE(SceneManager::LoadScene("town"));
    Frames(1);
    race = Runtime::scene().FindObjectOfType<RaceManager>(true);
    ASSERT_NE(race, nullptr);
    Log::ClearCaptured();
  }
  void TearDown() override { Runtime::Shutdown(); }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Runtime::Frame(kFrame);
  }
  static void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }
  static int Count(std::string_view line) {
    int n = 0;
    for (const LogLine& l : Log::Captured()) n += l.text == line;
    return n;
  }
  std::string Place() const { return race->raceOrder ? race->raceOrder->text() : ""; }
  // Set up and count down: the race runs from here.
  void Launch(uint64_t seed = 10) {
    Random::InitState(seed);
    race->StartRace();
    Seconds(8.2f);
    ASSERT_TRUE(race->isStart);
  }

  RaceManager* race = nullptr;
};

TEST_F(RaceRulesTest, WithFewerThanFourOpponentsFinishingAfterAllOfThemLoses) {
  // Two opponents and the player's place: last home is a loss, not a third place.
  race->Positiont = {race->Positiont[0], race->Positiont[1], race->Positiont.back()};
  Launch();
  ASSERT_EQ(race->unicorns.size(), 2u);
  race->CheckRace(false);
  race->CheckRace(false);
  EXPECT_EQ(Count("lose"), 0);
  race->CheckRace(true);
  EXPECT_EQ(Place(), "3/3");
  EXPECT_EQ(Count("lose"), 1) << "nobody is left to finish after the player";
  EXPECT_EQ(Count("win"), 0);
  EXPECT_TRUE(race->loseObject->activeSelf());
  EXPECT_EQ(Count("analytics: level-fail Race_Level " + std::to_string(race->ts)), 1);
}

TEST_F(RaceRulesTest, WithFewerThanFourOpponentsAheadOfOneOfThemStillWins) {
  race->Positiont = {race->Positiont[0], race->Positiont[1], race->Positiont.back()};
  Launch();
  race->CheckRace(false);
  race->CheckRace(true);
  EXPECT_EQ(Place(), "2/3");
  EXPECT_EQ(Count("win"), 1);
  race->CheckRace(false);
  EXPECT_EQ(Count("lose"), 0);
}

TEST_F(RaceRulesTest, OpponentsThatNeverGetRoundCountAsHomeAfterTwoMinutes) {
  Launch();
  for (GameObject* u : race->unicorns) u->GetComponent<NavMeshAgent>()->isStopped = true;  // held fast
  Seconds(110);
  EXPECT_EQ(race->racenumber, 0);
  EXPECT_TRUE(race->isStart) << "still running";
  Seconds(15);
  EXPECT_EQ(Count("lose"), 1) << "the fourth of them home ends the race";
  EXPECT_EQ(Place(), "5/3");
  Seconds(5);
  EXPECT_EQ(race->race, RaceManager::Race::non);
}

TEST_F(RaceRulesTest, AnOpponentTouchingTheFinishAgainCountsOnce) {
  Launch();
  // Wait for the first opponent home by itself.
  for (int i = 0; i < 60 * 60 && race->racenumber == 0; ++i) Frames(1);
  ASSERT_EQ(race->racenumber, 1);
  ASSERT_EQ(Count("unicorn win"), 1);
  // The field runs close together: the others are taken off the course so that only the one home
  // stands at the gate.
  const Vector3 gate = race->raceTarget[static_cast<size_t>(race->ts)].raceOBJ.back()->transform().position();
  GameObject* home = nullptr;
  for (GameObject* u : race->unicorns)
    if (u && (!home || Vector3::Distance(u->transform().position(), gate) <
                           Vector3::Distance(home->transform().position(), gate)))
      home = u;
  for (GameObject* u : race->unicorns)
    if (u && u != home) {
      u->SetActive(false);
      u->transform().setPosition(gate + Vector3(0, 0, 30));
    }
  race->CheckRace(false);  // the same unicorn, still at the gate
  EXPECT_EQ(race->racenumber, 1);
  EXPECT_EQ(Count("RaceManager: a finish reported again is ignored"), 1);
}

TEST_F(RaceRulesTest, ACheckpointOutOfOrderChangesNothing) {
  Launch();
  PlayerRaceManager* mount = race->players->GetComponent<PlayerRaceManager>();
  ASSERT_NE(mount, nullptr);
  ASSERT_GE(mount->targetrace.size(), 3u);
  GameObject* first = mount->targetrace[0];
  GameObject* second = mount->targetrace[1];
  mount->OnTriggerEnter(*second->GetComponent<Collider>());
  EXPECT_EQ(mount->numberoftarget, 0);
  EXPECT_TRUE(first->GetComponent<TargetManager>()->obj->activeSelf()) << "the missed one stays marked";
  EXPECT_FALSE(second->GetComponent<TargetManager>()->obj->activeSelf());
  mount->OnTriggerEnter(*first->GetComponent<Collider>());
  EXPECT_EQ(mount->numberoftarget, 1);
  EXPECT_FALSE(first->GetComponent<TargetManager>()->obj->activeSelf());
  EXPECT_TRUE(second->GetComponent<TargetManager>()->obj->activeSelf());
  EXPECT_FLOAT_EQ(race->Length, 1.0f / static_cast<float>(mount->targetrace.size()));
}

TEST_F(RaceRulesTest, ALongFrameStillLaunchesOnTheFirstFrameBelowOneSecond) {
  Random::InitState(10);
  race->StartRace();
  Seconds(2.1f);
  ASSERT_EQ(race->race, RaceManager::Race::start);
  Runtime::Frame(5.5f);
  EXPECT_FALSE(race->isStart);
  EXPECT_TRUE(race->raceTimer[3]->activeSelf());
  Runtime::Frame(1.0f);  // from 1.4 s left straight past the half-second window
  EXPECT_TRUE(race->isStart);
  for (GameObject* picture : race->raceTimer) EXPECT_FALSE(picture->activeSelf());
}

}  // namespace
}  // namespace pt
