#pragma once
// One dance battle: a short intro with a start sound, then music and play; the running score of
// both sides; the win or loss panel the tug-of-war bar decides; and the reward of 100 coins and
// 10 XP, or 200 coins and 20 XP with a rewarded video.
//
// Game decisions: every visit starts with the match state at `end`, so no arrow comes during the
// intro, and the intro's end starts play. A loss is as final as a win (no resumed play under the
// loss panel). The claim and double buttons pay once and then hide.
#include <string>

#include "platform/data.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class AudioSource;
class CoinsManager;
class LevelManager;
class Text;

class UiManager : public Component {
 public:
  static constexpr int kReward = 100;
  static constexpr int kRewardXp = 10;

  static UiManager* instance;

  GameObject* exitPanel = nullptr;
  Text* textReward = nullptr;
  GameObject* Botton2x = nullptr;
  AudioSource* goAudio = nullptr;
  AudioSource* musicAudio = nullptr;
  Text* currentScoreText = nullptr;
  GameObject* winPanel = nullptr;
  GameObject* loosePanel = nullptr;
  Text* coinsText = nullptr;
  // The reward line and its buttons, shown under whichever result panel comes up.
  GameObject* rewardBox = nullptr;
  GameObject* claimButton = nullptr;
  // "Get ready!", shown until the music starts.
  GameObject* introPanel = nullptr;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void updateCurrentScore();
  void playerWin();
  void playerLoose();
  void GameOver();
  void claimReward();
  void DoubleReward();
  void replay();
  void gooHome();
  Routine RateResult(float waitTime, bool resl);

  int score() const { return currentScore; }
  bool alive() const { return isAlive; }
  bool rewarded() const { return rewarded_; }

 private:
  void Pay(int coinsToAdd, int xp);

  CoinsManager* CoinsManager_ = nullptr;
  LevelManager* levelManager = nullptr;
  int earning2x = 0;
  int currentScore = 0;
  int coins = 0;
  bool isAlive = false;
  bool rewarded_ = false;
};

}  // namespace pt
