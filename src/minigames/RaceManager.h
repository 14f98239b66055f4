#pragma once
// The unicorn race, run inside the town on the race area's trigger volume. Walking in offers the
// race through the hub's hand button and dialogue; on yes the avatar and pet make way for a
// racing mount and a field of opponent unicorns, one of the course layouts is drawn, a countdown
// shows four pictures, and everybody runs the course's checkpoints in order. Being among the
// first three at the last checkpoint wins; the hub's reward panel follows.
//
// Game rules:
// - A race always ends. The fourth opponent home before the player is a loss; with fewer than
//   four opponents, finishing after all of them is; an opponent stuck for 120 s counts as home.
// - One result per race: after the win or the loss, later finishers only move the counter on.
//   Each opponent counts once, and nothing from an earlier race counts in the next.
// - The offer's confirm action is registered once, and taken away when the race starts, when
//   the player walks off, or when the town goes; the mount entering the area never offers.
// - The countdown launches on the first frame below one second, however long the frames are.
#include <vector>

#include "minigames/Target.h"
#include "platform/data.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class Collider;
class Slider;
class Text;

class RaceManager : public Component {
 public:
  enum class Race : int { non = 0, start = 1, lose = 2, win = 3 };

  // Seconds without progress after which an opponent counts as finished.
  static constexpr float kStuckSeconds = 120;

  GameObject* racebarre = nullptr;
  Slider* raceSlider = nullptr;
  Text* raceOrder = nullptr;
  const Template* playerPrefab = nullptr;
  const Template* enemyPrefab = nullptr;
  // Opponent k is a copy of enemyLooks[k] where one is given, so each unicorn can wear its own
  // colours; enemyPrefab otherwise.
  std::vector<const Template*> enemyLooks;
  std::vector<GameObject*> Positiont;  // opponents' start places, then the player's last
  std::vector<GameObject*> unicorns;
  bool iswiner = false;
  int racenumber = 0;
  std::vector<Target> raceTarget;
  float Timer = 7;
  std::vector<GameObject*> raceTimer;
  Race race = Race::non;
  std::vector<GameObject*> StreetCharacter;
  std::vector<GameObject*> raceObjects;
  GameObject* players = nullptr;
  GameObject* WinObject = nullptr;
  GameObject* loseObject = nullptr;
  float Length = 0;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnDestroy() override;

  void StartRace();
  void LunchRace();
  void IniRace();
  Routine WaitForIniRace(float waitTime);
  void CheckRace(bool isplayer);
  void Win();
  void Lose();
  Routine starttherace(float waitTime, bool ww);
  void SliderManager(float vl);
  void ResetRace();

  // Run-time state, listed so scripts can read it.
  bool isStart = false;  // the countdown is over and everybody runs
  int ts = 0;            // the course layout being raced
  bool offered = false;  // the hand button and the confirm action are out

 private:
  struct Opponent {
    ObjectRef object;
    bool finished = false;
    Vector3 anchor;       // where it stood when it last made progress
    float stillFor = 0;   // seconds since then
  };

  void Withdraw();  // the offer goes: hand button hidden, confirm action removed
  void CountOpponent(Opponent& o);
  Opponent* Reporter();
  void TrackStuck();
  void ShowOrder();
  void FollowWithCameras(GameObject* who);

  bool settingUp_ = false;  // confirmed, waiting for IniRace
  bool ended_ = false;      // the race's one result has been given
  bool playerFinished_ = false;
  ObjectRef offeredTo_;
  ObjectRef mount_;
  std::vector<Opponent> opponents_;
  std::vector<std::pair<Component*, ObjectRef>> cameraTargets_;  // whom the cameras followed before
};

}  // namespace pt
