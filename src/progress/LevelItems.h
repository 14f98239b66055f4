#pragma once
// The menu's level-gated choices. Every listed choice is kept usable and its lock hidden, on
// start, on enable and every frame, so nothing a scene left locked stays locked.
#include <vector>

#include "platform/scene.h"
#include "progress/LvlItems.h"

namespace pt {

class LevelItems : public Component {
 public:
  int mylevel = 0;
  std::vector<LvlItems> items;

  void OnEnable() override { Initlevel(); }
  void Start() override;
  void Update() override { Initlevel(); }

  void Initlevel();
  void Setlevel(int level);
};

}  // namespace pt
