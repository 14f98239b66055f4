// The style challenge on the real scene: who wins a duel, what five duels pay, the style draws,
// the marks, the vote buttons, the contestant without skirts and the checks of a contestant's lists.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fashion/ChalangeManager.h"
#include "fashion/VoteCharacter.h"
#include "platform/random.h"
#include "platform/ui.h"
#include "town/town_fixture.h"

namespace pt {
namespace {

// Helpers for driving a whole challenge by simulated time. A duel opens about 1 second after the
// scene loads; after a vote the counts show at 1 second, the mark at 3, and the next duel or the
// reward panel at 5. The waits in these tests add 0.05 seconds to land just past each of those
// moments.
class ChallengeTest : public TownTest {
 protected:
  // Loads the scene and runs one frame, by which time the styles of all the duels are drawn. A
  // missing manager is recorded as a failure, but the null is still returned and callers
  // dereference it.
  ChalangeManager* Open() {
    EXPECT_TRUE(SceneManager::LoadScene("challenge"));
    Frames(1);
    ChalangeManager* c = Runtime::scene().FindObjectOfType<ChalangeManager>(true);
    EXPECT_NE(c, nullptr);
    return c;
  }
  static VoteCharacter& Voter(GameObject* contestant) { return *contestant->GetComponent<VoteCharacter>(); }
  // Duel d shows style d on the right and 5 + d on the left; every contestant meets each of its
  // styles once, so each duel's counts can be set on their own.
  static void FixDuels(ChalangeManager& c, int right, int left) {
    // Must run after Open, which would otherwise draw over these numbers, and before the first
    // duel starts. With 60 against 40, duel index 2 puts 60 in slot 2 of list1[2] and 40 in slot 7
    // of list2[2]; the slots differ, so a contestant who stands on both sides over the challenge
    // keeps both counts.
    for (int d = 0; d < ChalangeManager::kDuels; ++d) {
      c.number1[d] = d;
      c.number2[d] = 5 + d;
      Voter(c.list1[d]).RateNumer[d] = right;
      Voter(c.list2[d]).RateNumer[5 + d] = left;
    }
  }
  // True when no vote button is closed, so a false result means that at least one is.
  static bool Interactable(const ChalangeManager& c) {
    for (const Button* b : c.RateButtons)
      if (!b->interactable) return false;
    return true;
  }
  // Adds the right and wrong marks together, reading each mark's own active flag and not its
  // parents'.
  static int MarksShown(const ChalangeManager& c) {
    int n = 0;
    for (const std::vector<GameObject*>* row : {&c.Ratetrue, &c.RateFalse})
      for (const GameObject* m : *row) n += m->activeSelf();
    return n;
  }
  // Plays every duel, voting `side` in each, and waits for the reward panel.
  static void PlayAll(ChalangeManager& c, bool right) {
    // The first wait lets duel one open. Each later wait runs from its vote to the next opening,
    // and the fifth ends with the reward panel up.
    Seconds(1.05f);
    for (int d = 0; d < ChalangeManager::kDuels; ++d) {
      right ? c.VoteRight() : c.VoteLeft();
      Seconds(5.05f);
    }
  }
};

TEST_F(ChallengeTest, AVoteIsCorrectOnlyWhenTheChosenSideHasStrictlyMoreVotes) {
  // A tie is wrong whichever side is voted for: at 50 to 50 both votes log "false" and earn
  // nothing. At 60 to 40 only the right-hand vote counts, and at 40 to 60 only the left.
  const struct {
    int right, left;
    bool voteRight;
    const char* trace;
    bool correct;
  } cases[] = {
      {50, 50, true, "false", false},  {50, 50, false, "false", false},       {60, 40, true, "Right is true", true},
      {60, 40, false, "false", false}, {40, 60, false, "Left is true", true}, {40, 60, true, "false", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.right) + " against " + std::to_string(k.left) + (k.voteRight ? ", right" : ", left"));
    // Each case gets its own fixture, set up and torn down by hand inside the loop, so no store
    // value, log line or scene passes from one case to the next.
    SetUp();
    ChalangeManager& c = *Open();
    FixDuels(c, k.right, k.left);
    Seconds(1.05f);
    k.voteRight ? c.VoteRight() : c.VoteLeft();
    EXPECT_EQ(c.myVote, k.voteRight ? "Right" : "Left");
    Seconds(0.95f);
    EXPECT_FALSE(c.ResultRight->activeSelf()) << "the counts wait a second";
    Seconds(0.1f);
    EXPECT_TRUE(c.ResultRight->activeSelf());
    EXPECT_TRUE(c.ResultLeft->activeSelf());
    EXPECT_EQ(c.ResultRightText->text(), std::to_string(k.right));
    EXPECT_EQ(c.ResultLeftText->text(), std::to_string(k.left));
    EXPECT_FALSE(c.VS->activeSelf());
    EXPECT_TRUE(Logged(k.trace));
    // The vote is already scored when the counts appear, two seconds before its mark is shown.
    EXPECT_EQ(c.earning, k.correct ? 1 : 0);
    EXPECT_EQ(MarksShown(c), 0) << "the mark waits 2 seconds";
    Seconds(2.0f);
    EXPECT_EQ(c.Ratetrue[0]->activeSelf(), k.correct);
    EXPECT_EQ(c.RateFalse[0]->activeSelf(), !k.correct);
    TearDown();
  }
  // The last pass has torn the fixture down, so it is set up once more for the TearDown that the
  // test framework runs after the body.
  SetUp();
}

TEST_F(ChallengeTest, FiveDuelsPayTenXpAndTenForEachCorrectVoteTwiceWithAVideo) {
  // The reward is 10 plus 10 for each correct vote, so five correct give 10 + 50 = 60. A video
  // doubles that to 120; going from level 1 to 2 uses up 100, leaving 20 xp.
  const struct {
    bool allCorrect, video;
    int level, xp;
  } cases[] = {
      {true, false, 1, 60},   // 60
      {true, true, 2, 20},    // 120: level 2 takes 100
      {false, false, 1, 10},  // 10
      {false, true, 1, 20},   // 20
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.allCorrect ? "five correct" : "none correct") + (k.video ? ", with a video" : ""));
    SetUp();
    Store::SetInt("coins", 250);
    ChalangeManager& c = *Open();
    // The right side wins every duel at 70 to 30, so voting right throughout gives five correct
    // and voting left gives none.
    FixDuels(c, 70, 30);
    RewardedVideo::SetScripted(k.video);
    PlayAll(c, /*right=*/k.allCorrect);
    ASSERT_TRUE(c.rewardPanel->activeSelf());
    EXPECT_TRUE(Logged("game is finished"));
    EXPECT_EQ(c.earning, k.allCorrect ? 5 : 0);
    // This holds the single reward, not the doubled one: 60 here still becomes 120 when
    // DoubleReward pays.
    EXPECT_EQ(c.earning2x, k.allCorrect ? 60 : 10);
    EXPECT_EQ(c.textReward->text(), k.allCorrect ? "60" : "10");
    EXPECT_EQ(c.Botton2x->activeSelf(), k.video);
    k.video ? c.DoubleReward() : c.claimReward();
    EXPECT_EQ(Store::GetInt("level"), k.level);
    EXPECT_EQ(Store::GetInt("xp"), k.xp);
    EXPECT_EQ(Store::GetInt("coins"), 250) << "the challenge pays no coins";
    EXPECT_FALSE(c.rewardPanel->activeSelf());
    EXPECT_TRUE(c.exitPanel->activeSelf());
    // Paid once, whatever is pressed after.
    c.claimReward();
    c.DoubleReward();
    EXPECT_EQ(Store::GetInt("xp"), k.xp);
    TearDown();
  }
  SetUp();
}

TEST_F(ChallengeTest, StylesAreDrawnFromZeroToEighteenOverManyOpenings) {
  std::set<int> seen;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    SetUp();
    // The seed goes in after SetUp and before Open, because opening the scene draws the styles.
    // Sixty openings of five duels with two styles each make 600 draws over 19 styles, and the
    // fixed seeds make the result repeatable.
    Random::InitState(seed);
    ChalangeManager& c = *Open();
    for (int d = 0; d < ChalangeManager::kDuels; ++d)
      for (int style : {c.number1[d], c.number2[d]}) {
        EXPECT_GE(style, 0);
        EXPECT_LT(style, VoteCharacter::kStyles);
        seen.insert(style);
      }
    TearDown();
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(VoteCharacter::kStyles)) << "every style comes up, 18 included";
  SetUp();
}

TEST_F(ChallengeTest, EachDuelKeepsItsOneMarkAndTheButtonsWaitForTheNextDuel) {
  ChalangeManager& c = *Open();
  FixDuels(c, 70, 30);
  // The duel number reads 1 from the start, before the first pair has come on.
  EXPECT_EQ(c.RateWin->text(), "1");
  Seconds(1.05f);
  for (int d = 0; d < ChalangeManager::kDuels; ++d) {
    SCOPED_TRACE("duel " + std::to_string(d + 1));
    EXPECT_EQ(c.RateWin->text(), std::to_string(d + 1));
    EXPECT_EQ(c.RateNamber, d);
    EXPECT_TRUE(Interactable(c));
    EXPECT_TRUE(c.VS->activeSelf());
    EXPECT_EQ(c.RightPlayer, c.list1[d]);
    EXPECT_EQ(c.LeftPlayer, c.list2[d]);
    EXPECT_TRUE(c.RightPlayer->activeSelf() && c.LeftPlayer->activeSelf());
    EXPECT_EQ(c.RightPlayer->transform().position(), c.rightTr->transform().position());
    EXPECT_EQ(c.LeftPlayer->transform().position(), c.leftTr->transform().position());
    // The right-hand side wins every duel; a vote for the left is wrong each time.
    c.VoteLeft();
    EXPECT_FALSE(Interactable(c));
    // The vote is cast at the top of each pass and the waits count from it, so the 0.05 second
    // margins do not add up over five duels.
    Seconds(3.05f);
    EXPECT_FALSE(Interactable(c)) << "still closed with the mark shown";
    // Marks from earlier duels stay up: in the third duel, d is 2 and three marks show.
    EXPECT_EQ(MarksShown(c), d + 1);
    EXPECT_TRUE(c.RateFalse[d]->activeSelf());
    for (int earlier = 0; earlier < d; ++earlier) EXPECT_TRUE(c.RateFalse[earlier]->activeSelf());
    Seconds(2.0f);
  }
  EXPECT_TRUE(c.rewardPanel->activeSelf());
  EXPECT_FALSE(Interactable(c)) << "closed after the fifth vote";
  // The number stops at the last duel and does not move on to 6.
  EXPECT_EQ(c.RateWin->text(), "5");
  EXPECT_EQ(MarksShown(c), 5);
}

TEST_F(ChallengeTest, AVoteBeforeBothContestantsStandDressedASecondVoteOrAnEarlyClaimDoesNothing) {
  ChalangeManager& c = *Open();
  EXPECT_TRUE(Interactable(c));
  // The buttons look open during the first second, but a vote then is refused with a log line: it
  // stores no side and leaves the buttons as they were.
  c.VoteRight();
  EXPECT_TRUE(Logged("ChalangeManager.VoteRight: no duel is open for a vote"));
  EXPECT_TRUE(c.myVote.empty());
  EXPECT_TRUE(Interactable(c));
  Seconds(1.05f);
  EXPECT_TRUE(c.RightPlayer->activeSelf());
  c.VoteLeft();
  // The first vote closes the duel, so this one neither changes the side nor starts a second
  // countdown that would skip a duel.
  c.VoteRight();
  EXPECT_EQ(c.myVote, "Left");
  Seconds(5.05f);
  EXPECT_EQ(c.RateNamber, 1) << "one duel passed, not two";
  EXPECT_EQ(MarksShown(c), 1);
  // Nor is anything paid before the reward is offered.
  c.claimReward();
  EXPECT_TRUE(Logged("ChalangeManager.claimReward: the challenge is not over"));
  EXPECT_EQ(Store::GetInt("xp"), 0);
  EXPECT_FALSE(c.exitPanel->activeSelf());
}

TEST_F(ChallengeTest, TheContestantWithoutSkirtsIsDressedWithoutOneOrItsTraceLine) {
  Open();
  for (const char* name : {"Hochi", "Riko"}) {
    SCOPED_TRACE(name);
    GameObject* contestant = Find(name);
    ASSERT_NE(contestant, nullptr);
    VoteCharacter& v = Voter(contestant);
    const bool skirts = std::string(name) != "Hochi";
    EXPECT_EQ(v.skirt.empty(), !skirts);
    // The contestant is switched on first, since a piece counts as active in the hierarchy only
    // when its parents are active too.
    contestant->SetActive(true);
    // Clearing the log here means that a line with the contestant's name can only have come from
    // ShowStyle.
    Log::ClearCaptured();
    v.ShowStyle(7);
    EXPECT_EQ(Logged(name), skirts);
    for (const std::vector<GameObject*>* list : {&v.Head, &v.Hairs, &v.Glass, &v.eyes, &v.dress, &v.shoes})
      EXPECT_TRUE((*list)[7]->activeInHierarchy());
    if (skirts) {
      EXPECT_TRUE(v.skirt[7]->activeInHierarchy());
    }
    EXPECT_EQ(Errors(), 0);
  }
}

TEST_F(ChallengeTest, EveryContestantsNineteenStylesLookDifferent) {
  ChalangeManager& c = *Open();
  for (GameObject* contestant : {c.riko, c.naoko, c.hochi, c.eri, c.emika}) {
    SCOPED_TRACE(contestant->name());
    VoteCharacter& v = Voter(contestant);
    std::set<std::vector<GameObject*>> looks;
    for (int s = 0; s < VoteCharacter::kStyles; ++s) {
      // A look is the list of piece objects at one style index, with an empty list such as Hochi's
      // skirts skipped. Two styles count as the same only if every piece is the same object.
      std::vector<GameObject*> look;
      for (const std::vector<GameObject*>* list : {&v.Head, &v.Hairs, &v.Glass, &v.eyes, &v.dress, &v.skirt, &v.shoes})
        if (!list->empty()) look.push_back((*list)[s]);
      looks.insert(look);
    }
    EXPECT_EQ(looks.size(), static_cast<size_t>(VoteCharacter::kStyles));
    EXPECT_EQ(v.RateNumer.size(), static_cast<size_t>(VoteCharacter::kStyles));
  }
  EXPECT_EQ(Errors(), 0);
}

// A contestant whose lists fall short: each short list is an error line when the scene starts and
// its piece is left off every style; the rest still dress, and a short vote table reads 0.
TEST(VoteCharacterTest, AListShorterThanTheStylesIsReportedAndLeftOff) {
  Log::SetSink(nullptr);
  Log::ClearCaptured();
  Scene scene("short lists", true);
  Scene::SetCurrent(&scene);
  GameObject* root = scene.CreateObject("Shorty");
  VoteCharacter* v = root->AddComponent<VoteCharacter>();
  const auto pieces = [&](const std::string& stem, int n) {
    std::vector<GameObject*> out;
    for (int i = 0; i < n; ++i) out.push_back(scene.CreateObject(stem + std::to_string(i)));
    return out;
  };
  // Two ways of falling short: Head has 3 pieces, while skirt has 18 and lacks only the last. The
  // lists are filled before Awaken, which is when their lengths are checked.
  v->Head = pieces("head", 3);
  v->Hairs = pieces("hair", 19);
  v->Glass = pieces("glass", 19);
  v->eyes = pieces("eyes", 19);
  v->dress = pieces("dress", 19);
  v->skirt = pieces("skirt", 18);
  v->shoes = pieces("shoes", 19);
  v->RateNumer = {5, 6, 7};
  scene.Awaken();
  int errors = 0;
  for (const LogLine& l : Log::Captured()) errors += l.error;
  EXPECT_EQ(errors, 3) << "Head, skirt and RateNumer";
  // Style 1 exists in both short lists and is still left off, which shows that a short list is
  // dropped whole and not just past its end. Style 10 is past Head alone, and 18 is past both.
  for (const int style : {1, 10, 18}) {
    SCOPED_TRACE(style);
    v->ShowStyle(style);
    for (GameObject* o : v->Head) EXPECT_FALSE(o->activeSelf());
    for (GameObject* o : v->skirt) EXPECT_FALSE(o->activeSelf());
    EXPECT_TRUE(v->Hairs[style]->activeSelf());
    EXPECT_TRUE(v->shoes[style]->activeSelf());
  }
  // A short vote table keeps the entries it has, unlike a short list of pieces: index 2 reads 7,
  // and index 10 is past the end and reads 0.
  EXPECT_EQ(v->GetTheNamber(2), 7);
  EXPECT_EQ(v->GetTheNamber(10), 0);
  // The scene is a local object, so the current-scene pointer is cleared before it is destroyed.
  Scene::SetCurrent(nullptr);
}

}  // namespace
}  // namespace pt
