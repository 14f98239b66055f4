#pragma once
// A race checkpoint's visible marker, shown while it is the next one the player must reach.
#include "platform/scene.h"

namespace pt {

class TargetManager : public Component {
 public:
  GameObject* obj = nullptr;

  void SetActive(bool active);
};

}  // namespace pt
