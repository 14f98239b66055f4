#pragma once
// The style challenge: five duels between dressed contestants. In each, two contestants stand on
// the two stands in a style drawn at random (0..18); the player votes for the side the crowd will
// prefer; the crowd's counts are revealed 1 second later and the vote is correct only when the
// chosen side has strictly more votes; 2 seconds later the duel's marker shows (it stays), and
// 2 seconds after that the next duel is set up, or after the fifth the reward panel opens:
// 10 XP plus 10 for each correct vote, doubled with a rewarded video. No coins, nothing stored.
//
// Game decisions: a vote counts only while a duel is open and both its contestants are dressed
// and shown (a tap in the opening second does nothing); one vote per duel. The reward is paid
// once, and only once it is offered.
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class Button;
class LevelManager;
class Text;

class ChalangeManager : public Component {
 public:
  static constexpr int kDuels = 5;

  int earning = 0;
  int earning2x = 0;
  GameObject* rewardPanel = nullptr;
  GameObject* exitPanel = nullptr;
  Text* textReward = nullptr;
  GameObject* Botton2x = nullptr;
  GameObject* VS = nullptr;
  std::string myVote;
  GameObject* riko = nullptr;
  GameObject* naoko = nullptr;
  GameObject* hochi = nullptr;
  GameObject* eri = nullptr;
  GameObject* emika = nullptr;
  std::vector<GameObject*> list1;
  std::vector<int> number1;
  std::vector<GameObject*> list2;
  std::vector<int> number2;
  GameObject* RightPlayer = nullptr;
  GameObject* LeftPlayer = nullptr;
  int RateNamber = 0;
  Text* RateWin = nullptr;
  std::vector<Button*> RateButtons;
  std::vector<GameObject*> Ratetrue;
  std::vector<GameObject*> RateFalse;
  GameObject* ResultRight = nullptr;
  Text* ResultRightText = nullptr;
  GameObject* ResultLeft = nullptr;
  Text* ResultLeftText = nullptr;
  GameObject* rightTr = nullptr;
  GameObject* leftTr = nullptr;
  Text* coinsText = nullptr;

  void Awake() override;
  void Start() override;
  void Update() override;

  void VoteRight();
  void VoteLeft();
  void claimReward();
  void DoubleReward();

  void InitScene();
  void InitializeText();
  void initCharacters(int ii);
  void GetResulte();
  void GameOver();

  Routine ResourceTickOver();
  Routine ButtonClicked();
  Routine RateResult(float waitTime, bool resl);
  Routine nextRate(float waitTime);

  bool voteOpen() const { return voteOpen_ && dressed_; }
  bool rewarded() const { return rewarded_; }

 private:
  void Vote(const char* side);
  void Grant(int times);
  void SetButtons(bool interactable);

  LevelManager* levelManager = nullptr;
  bool voteOpen_ = false;  // InitScene opened the duel and no vote was cast yet
  bool dressed_ = false;   // both contestants of the duel are dressed and on their stands
  bool offered_ = false;
  bool rewarded_ = false;
};

}  // namespace pt
