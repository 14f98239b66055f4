#pragma once
// The bonus spin wheel panel. The spin button asks for a rewarded video and starts the wheel at
// once: it is driven at a fixed speed for 3 to 5 seconds, let go to coast for 3 more, and the
// prize segment standing highest (the one furthest right among equals) pays its coins. Then the
// panel closes and `OnSpin` fires (the spin cooldown's reset is bound there).
#include <vector>

#include "platform/data.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class AudioSource;
class CoinsManager;
class RewardManager;
class Rigidbody2D;

class BonusSpin : public Component {
 public:
  GameObject* RewardPanel = nullptr;
  RewardManager* rewardManager = nullptr;
  int coinsint = 200;  // the balance right after the last payout
  CoinsManager* coinsManager = nullptr;
  GameObject* wheel = nullptr;
  bool spin = false;      // driven at constant speed
  bool stopspin = false;  // let go, slowing down
  std::vector<GameObject*> boosts;
  Rigidbody2D* rb = nullptr;
  float velocity = -3000;  // degrees per second while driven; negative turns clockwise
  float stoptime = 3;      // least driven time, seconds
  std::vector<int> spinPrice;
  Bindings OnSpin;
  AudioSource* spinSound = nullptr;

  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

  void StartSpin();
  Routine Spinning();
  void CheckSpin();
  void RewardCoins(int cc);

  // The index of the winning segment among `boosts`, or -1 when there is none.
  int Winner() const;
};

}  // namespace pt
