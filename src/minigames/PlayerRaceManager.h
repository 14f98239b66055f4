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

  // Where the mount stood after its latest frame; listed so scripts can steer by it.
  Vector3 position;

  void Start() override;
  void LateUpdate() override { position = transform().position(); }
  void OnTriggerEnter(Collider& other) override;

 private:
  RaceManager* raceManager = nullptr;
};

}  // namespace pt
