#pragma once
// One course layout of the unicorn race: its checkpoints in running order and the obstacles
// that belong to it. Filled in the town's scene data.
#include <vector>

#include "platform/scene.h"

namespace pt {

struct Target {
  std::vector<GameObject*> raceOBJ;  // tagged "RaceTargert", each with a trigger and a TargetManager
  GameObject* obstacle = nullptr;
};

}  // namespace pt
