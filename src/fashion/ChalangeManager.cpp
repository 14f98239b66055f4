/*
 * Plays a fixed number of duels as a chain of timed coroutines, with RateNamber as the index of
 * the current duel in the style and marker lists. Start draws the styles and opens the first
 * round; a vote then leads through ButtonClicked, GetResulte, RateResult and nextRate, which
 * either sets up the next duel or ends in GameOver. A vote needs both voteOpen_ and dressed_,
 * which are set at different moments. The payout has its own pair of flags, offered_ and
 * rewarded_, so that claiming and doubling exclude each other.
 */
#include "fashion/ChalangeManager.h"

#include <cstddef>
#include <string>

#include "fashion/VoteCharacter.h"
#include "platform/data.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/rewarded_video.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "progress/LevelManager.h"

namespace pt {

namespace {

void Show(GameObject* o, bool active) {
  if (o) o->SetActive(active);
}

void Write(Text* label, const std::string& text) {
  if (label) label->setText(text);
}

// Lists may be shorter than the number of duels, so an index outside the list gives the fallback
// and not an invalid read.
template <typename T>
T At(const std::vector<T>& list, int i, T fallback) {
  return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : fallback;
}

// A missing contestant, or one without a VoteCharacter, counts as 0 votes, so the duel still gets
// a result.
int Votes(GameObject* contestant, int style) {
  VoteCharacter* c = contestant ? contestant->GetComponent<VoteCharacter>() : nullptr;
  return c ? c->GetTheNamber(style) : 0;
}

void Dress(GameObject* contestant, int style) {
  if (VoteCharacter* c = contestant ? contestant->GetComponent<VoteCharacter>() : nullptr) c->ShowStyle(style);
}

void Place(GameObject* contestant, GameObject* stand) {
  if (!contestant) return;
  contestant->SetActive(true);
  if (stand) contestant->transform().SetPositionAndRotation(stand->transform().position(), stand->transform().rotation());
}

}  // namespace

// Start writes number1 and number2 by index, so they need all kDuels entries before it runs.
void ChalangeManager::Awake() {
  list1.assign(kDuels, nullptr);
  number1.assign(kDuels, 0);
  list2.assign(kDuels, nullptr);
  number2.assign(kDuels, 0);
}

void ChalangeManager::Start() {
  levelManager = gameObject().scene().FindObjectOfType<LevelManager>(true);
  // Read the two lists by column: riko meets emika, naoko eri, hochi naoko, eri hochi and emika
  // riko. No contestant is paired with itself, which matters because one object cannot stand on
  // both stands.
  list1 = {riko, naoko, hochi, eri, emika};
  list2 = {emika, eri, naoko, hochi, riko};
  for (int i = 0; i < kDuels; ++i) {
    const int a = Random::Range(0, VoteCharacter::kStyles);
    number1[static_cast<size_t>(i)] = a;
    int b = Random::Range(0, VoteCharacter::kStyles);
    // One redraw only: the two may still share a style.
    if (b == a) b = Random::Range(0, VoteCharacter::kStyles);
    number2[static_cast<size_t>(i)] = b;
  }
  // Hiding list1 is enough, as list2 only reorders the same five.
  for (GameObject* c : list1) Show(c, false);
  // The first pair appears a second later. InitScene opens the vote at once, but dressed_ is still
  // false, so Vote refuses until initCharacters(0) has run.
  StartCoroutine(ResourceTickOver());
  InitScene();
  for (GameObject* m : RateFalse) Show(m, false);
  for (GameObject* m : Ratetrue) Show(m, false);
  if (static_cast<int>(Ratetrue.size()) < kDuels || static_cast<int>(RateFalse.size()) < kDuels)
    Log::Error("ChalangeManager: " + std::to_string(Ratetrue.size()) + " correct and " +
               std::to_string(RateFalse.size()) + " wrong markers where each duel needs one; duels without one show none");
}

void ChalangeManager::Update() { Write(coinsText, std::to_string(Store::GetInt("coins"))); }

Routine ChalangeManager::ResourceTickOver() {
  co_await WaitForSeconds(1.0f);
  initCharacters(0);
}

void ChalangeManager::SetButtons(bool interactable) {
  for (Button* b : RateButtons)
    if (b) b->interactable = interactable;
}

void ChalangeManager::InitScene() {
  Show(ResultRight, false);
  Show(ResultLeft, false);
  SetButtons(true);
  InitializeText();
  Show(VS, true);
  voteOpen_ = true;
}

void ChalangeManager::InitializeText() { Write(RateWin, std::to_string(RateNamber + 1)); }

// ii picks the contestants while RateNamber picks their styles, so the two must agree; nextRate
// therefore raises RateNamber before it calls this.
void ChalangeManager::initCharacters(int ii) {
  RightPlayer = At(list1, ii, static_cast<GameObject*>(nullptr));
  LeftPlayer = At(list2, ii, static_cast<GameObject*>(nullptr));
  Place(RightPlayer, rightTr);
  Place(LeftPlayer, leftTr);
  Dress(RightPlayer, At(number1, RateNamber, 0));
  Dress(LeftPlayer, At(number2, RateNamber, 0));
  dressed_ = RightPlayer && LeftPlayer;
}

void ChalangeManager::Vote(const char* side) {
  if (!voteOpen()) {
    Log::Trace(std::string("ChalangeManager.Vote") + side + ": no duel is open for a vote");
    return;
  }
  // Closed before the coroutine starts, so a second call during the wait is refused by voteOpen()
  // even if it does not come from a button.
  voteOpen_ = false;
  myVote = side;
  SetButtons(false);
  StartCoroutine(ButtonClicked());
}

void ChalangeManager::VoteRight() { Vote("Right"); }
void ChalangeManager::VoteLeft() { Vote("Left"); }

Routine ChalangeManager::ButtonClicked() {
  co_await WaitForSeconds(1.0f);
  GetResulte();
}

void ChalangeManager::GetResulte() {
  Show(VS, false);
  const int right = Votes(RightPlayer, At(number1, RateNamber, 0));
  Write(ResultRightText, std::to_string(right));
  const int left = Votes(LeftPlayer, At(number2, RateNamber, 0));
  Write(ResultLeftText, std::to_string(left));
  Show(ResultRight, true);
  Show(ResultLeft, true);
  bool correct = false;
  // With 40 votes right and 25 left, only a "Right" vote raises earning; at 30 to 30 neither
  // branch is entered.
  if (right > left && myVote == "Right") {
    earning = Mathf::SaturatingAdd(earning, 1);
    Log::Trace("Right is true");
    correct = true;
  } else if (left > right && myVote == "Left") {
    earning = Mathf::SaturatingAdd(earning, 1);
    Log::Trace("Left is true");
    correct = true;
  } else {
    // Equal counts make the vote wrong whichever side was chosen.
    Log::Trace("false");
  }
  StartCoroutine(RateResult(2.0f, correct));
}

Routine ChalangeManager::RateResult(float waitTime, bool resl) {
  co_await WaitForSeconds(waitTime);
  // RateNamber still names the duel just judged, as nextRate has not raised it yet.
  Show(At(resl ? Ratetrue : RateFalse, RateNamber, static_cast<GameObject*>(nullptr)), true);
  StartCoroutine(nextRate(2.0f));
}

Routine ChalangeManager::nextRate(float waitTime) {
  co_await WaitForSeconds(waitTime);
  // RateNamber runs from 0 to 4, so the fifth duel ends here before the index can leave the lists.
  if (RateNamber >= kDuels - 1) {
    Log::Trace("game is finished");
    GameOver();
    co_return;
  }
  // The old pair must be hidden before initCharacters replaces both pointers. The new pair can
  // also share a contestant with it: naoko stands right in the second duel and left in the third,
  // and hiding afterwards would take naoko off again.
  Show(RightPlayer, false);
  Show(LeftPlayer, false);
  dressed_ = false;
  ++RateNamber;
  initCharacters(RateNamber);
  InitScene();
}

void ChalangeManager::GameOver() {
  // Decided now: a video that becomes ready later does not bring the button back.
  Show(Botton2x, RewardedVideo::IsReady());
  Show(rewardPanel, true);
  // Three correct votes give 10 * 3 + 10 = 40, none gives 10 and five give 60.
  earning2x = Mathf::SaturatingAdd(Mathf::SaturatingMul(10, earning), 10);
  Write(textReward, std::to_string(earning2x));
  offered_ = true;
}

void ChalangeManager::Grant(int times) {
  // Set before anything is paid, so both reward calls are refused from here on. With earning2x at
  // 40, times 2 hands 80 to CalculLevel.
  rewarded_ = true;
  if (levelManager) levelManager->CalculLevel(Mathf::SaturatingMul(earning2x, times));
  Show(rewardPanel, false);
  Show(exitPanel, true);
}

void ChalangeManager::claimReward() {
  if (!offered_ || rewarded_) {
    Log::Trace(rewarded_ ? "ChalangeManager.claimReward: the reward is already paid"
                         : "ChalangeManager.claimReward: the challenge is not over");
    return;
  }
  Grant(1);
}

void ChalangeManager::DoubleReward() {
  if (!offered_ || rewarded_) {
    Log::Trace(rewarded_ ? "ChalangeManager.DoubleReward: the reward is already paid"
                         : "ChalangeManager.DoubleReward: the challenge is not over");
    return;
  }
  // Without a video nothing is paid and rewarded_ stays false, so claimReward can still pay the
  // single amount.
  if (!RewardedVideo::IsReady()) {
    Log::Trace("ChalangeManager.DoubleReward: no rewarded video ready");
    return;
  }
  RewardedVideo::Show();
  // Paid now: the video's end is never awaited.
  Grant(2);
}

PT_COMPONENT(ChalangeManager) {
  t.field("earning", &ChalangeManager::earning);
  t.field("earning2x", &ChalangeManager::earning2x);
  t.field("rewardPanel", &ChalangeManager::rewardPanel);
  t.field("exitPanel", &ChalangeManager::exitPanel);
  t.field("textReward", &ChalangeManager::textReward);
  t.field("Botton2x", &ChalangeManager::Botton2x);
  t.field("VS", &ChalangeManager::VS);
  t.field("myVote", &ChalangeManager::myVote);
  t.field("riko", &ChalangeManager::riko);
  t.field("naoko", &ChalangeManager::naoko);
  t.field("hochi", &ChalangeManager::hochi);
  t.field("eri", &ChalangeManager::eri);
  t.field("emika", &ChalangeManager::emika);
  t.field("list1", &ChalangeManager::list1);
  t.field("number1", &ChalangeManager::number1);
  t.field("list2", &ChalangeManager::list2);
  t.field("number2", &ChalangeManager::number2);
  t.field("RightPlayer", &ChalangeManager::RightPlayer);
  t.field("LeftPlayer", &ChalangeManager::LeftPlayer);
  t.field("RateNamber", &ChalangeManager::RateNamber);
  t.field("RateWin", &ChalangeManager::RateWin);
  t.field("RateButtons", &ChalangeManager::RateButtons);
  t.field("Ratetrue", &ChalangeManager::Ratetrue);
  t.field("RateFalse", &ChalangeManager::RateFalse);
  t.field("ResultRight", &ChalangeManager::ResultRight);
  t.field("ResultRightText", &ChalangeManager::ResultRightText);
  t.field("ResultLeft", &ChalangeManager::ResultLeft);
  t.field("ResultLeftText", &ChalangeManager::ResultLeftText);
  t.field("rightTr", &ChalangeManager::rightTr);
  t.field("leftTr", &ChalangeManager::leftTr);
  t.field("coinsText", &ChalangeManager::coinsText);
  t.op("VoteRight", &ChalangeManager::VoteRight);
  t.op("VoteLeft", &ChalangeManager::VoteLeft);
  t.op("claimReward", &ChalangeManager::claimReward);
  t.op("DoubleReward", &ChalangeManager::DoubleReward);
}

}  // namespace pt
