#pragma once
// On the player's racing mount: which checkpoints of the course it has passed. They count only
// in order; touching a later one first changes nothing, so a shortcut never pays.
#include <vector>

#include "platform/scene.h"

namespace pt {

class Collider;
class RaceManager;

class PlayerRaceManager : public Component {
 public:
  int numberoftarget = 0;
  std::vector<GameObject*> targetrace;  // given by the race at set-up

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  RaceManager* raceManager = nullptr;
};

}  // namespace pt
