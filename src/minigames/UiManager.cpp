/*
 * Runs a match from intro to reward around one shared instance. Start launches the timed intro,
 * whose end sets the shared match state to play. The first playerWin or playerLoose ends the
 * match, shows its panel and opens the reward box through GameOver. From there claimReward or
 * DoubleReward leads to Pay, which writes the coins to the store, passes on the XP and swaps the
 * buttons for the exit panel. isAlive lets one result through and rewarded_ one payment.
 */
#include "minigames/UiManager.h"

#include "minigames/GameDanceManager.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/rewarded_video.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "progress/CoinsManager.h"
#include "progress/LevelManager.h"

namespace pt {

UiManager* UiManager::instance = nullptr;

namespace {

void Show(GameObject* o, bool active) {
  if (o) o->SetActive(active);
}

std::string RewardLine(int coinAmount, int xp) {
  return std::to_string(coinAmount) + "   +   " + std::to_string(xp) + " XP";
}

}  // namespace

void UiManager::Awake() {
  // A second instance removes itself and returns before it touches the match state, so the running
  // match is not disturbed.
  if (instance && instance != this) {
    gameObject().scene().Destroy(&gameObject());
    return;
  }
  instance = this;
  // Whatever the last match left, this one's arrows wait for the end of its intro.
  GameDanceManager::currentState = GameDanceManager::GameState::end;
}

void UiManager::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the instance in use.
  if (instance == this) instance = nullptr;
}

void UiManager::Start() {
  // Keeps a duplicate from starting a second intro, which would set the state to play on its own
  // timer.
  if (instance != this) return;
  Scene& scene = gameObject().scene();
  levelManager = scene.FindObjectOfType<LevelManager>(true);
  CoinsManager_ = scene.FindObjectOfType<CoinsManager>(true);
  currentScore = 0;
  if (currentScoreText) currentScoreText->setText("0");
  isAlive = true;
  rewarded_ = false;
  StartCoroutine(RateResult(0, false));
}

Routine UiManager::RateResult(float /*waitTime*/, bool /*resl*/) {
  // The start sound comes after 1 second; music and play follow 5 seconds later, 6 after the
  // start.
  co_await WaitForSeconds(1.0f);
  if (goAudio) goAudio->Play();
  co_await WaitForSeconds(5.0f);
  if (musicAudio) musicAudio->Play();
  Show(introPanel, false);
  GameDanceManager::currentState = GameDanceManager::GameState::play;
}

void UiManager::Update() {
  // Read from the store every frame, so a payment shows up without Pay touching this text.
  if (coinsText) coinsText->setText(std::to_string(Store::GetInt("coins")));
  if (Input::GetKeyDown("escape")) Device::Quit();
}

void UiManager::updateCurrentScore() {
  ++currentScore;
  if (currentScoreText) currentScoreText->setText(std::to_string(currentScore));
}

void UiManager::playerWin() {
  // isAlive is false until Start and after the first result, so a result reported at either time
  // is ignored.
  if (!isAlive) return;
  isAlive = false;
  Show(winPanel, true);
  GameDanceManager::currentState = GameDanceManager::GameState::end;
  if (musicAudio) musicAudio->Stop();
  GameOver();
}

void UiManager::playerLoose() {
  if (!isAlive) return;
  isAlive = false;
  Show(loosePanel, true);
  GameDanceManager::currentState = GameDanceManager::GameState::end;
  GameOver();
  if (musicAudio) musicAudio->Stop();
}

void UiManager::GameOver() {
  Show(rewardBox, true);
  Show(claimButton, true);
  // The double button appears only if a video is ready at this moment; DoubleReward asks again
  // because that can change before the tap.
  Show(Botton2x, RewardedVideo::IsReady());
  earning2x = kReward;
  if (textReward) textReward->setText(RewardLine(earning2x, kRewardXp));
}

void UiManager::Pay(int coinsToAdd, int xp) {
  // Set before anything is paid, so both reward buttons are refused from here on.
  rewarded_ = true;
  // Adds to the stored balance, not to the coins member, so coins changed elsewhere are kept: 250
  // stored plus 100 gives 350. A sum too large for an int stops at the limit instead of wrapping
  // to a negative balance.
  coins = Mathf::SaturatingAdd(Store::GetInt("coins"), coinsToAdd);
  Store::SetInt("coins", coins);
  if (CoinsManager_) CoinsManager_->CoinsAnimate(20);
  if (levelManager) levelManager->CalculLevel(xp);
  Show(claimButton, false);
  Show(Botton2x, false);
  Show(exitPanel, true);
}

void UiManager::claimReward() {
  if (rewarded_) {
    Log::Trace("UiManager.claimReward: the reward is already paid");
    return;
  }
  Pay(kReward, kRewardXp);
}

void UiManager::DoubleReward() {
  if (rewarded_) {
    Log::Trace("UiManager.DoubleReward: the reward is already paid");
    return;
  }
  // Nothing is paid or hidden on this path, so the plain claim is still open to the player.
  if (!RewardedVideo::IsReady()) {
    Log::Trace("UiManager.DoubleReward: no rewarded video ready");
    return;
  }
  RewardedVideo::Show();
  // Paid now: the video's end is never awaited.
  Pay(kReward * 2, kRewardXp * 2);
  // GameOver wrote the single reward; the line now reads 200 coins and 20 XP to match what was
  // paid.
  if (textReward) textReward->setText(RewardLine(kReward * 2, kRewardXp * 2));
}

void UiManager::replay() { SceneManager::LoadScene("home"); }

void UiManager::gooHome() { SceneManager::LoadScene("home"); }

PT_COMPONENT(UiManager) {
  t.field("exitPanel", &UiManager::exitPanel);
  t.field("textReward", &UiManager::textReward);
  t.field("Botton2x", &UiManager::Botton2x);
  t.field("goAudio", &UiManager::goAudio);
  t.field("musicAudio", &UiManager::musicAudio);
  t.field("currentScoreText", &UiManager::currentScoreText);
  t.field("winPanel", &UiManager::winPanel);
  t.field("loosePanel", &UiManager::loosePanel);
  t.field("coinsText", &UiManager::coinsText);
  t.field("rewardBox", &UiManager::rewardBox);
  t.field("claimButton", &UiManager::claimButton);
  t.field("introPanel", &UiManager::introPanel);
  t.op("updateCurrentScore", &UiManager::updateCurrentScore);
  t.op("playerWin", &UiManager::playerWin);
  t.op("playerLoose", &UiManager::playerLoose);
  t.op("GameOver", &UiManager::GameOver);
  t.op("claimReward", &UiManager::claimReward);
  t.op("DoubleReward", &UiManager::DoubleReward);
  t.op("replay", &UiManager::replay);
  t.op("gooHome", &UiManager::gooHome);
  // The static pointer is not part of any one component, so its reset is registered separately.
  t.statics([] { UiManager::instance = nullptr; });
}

}  // namespace pt
