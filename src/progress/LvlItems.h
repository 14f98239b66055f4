#pragma once
// One choice of the menu and the lock marker drawn over it.
#include "platform/scene.h"

namespace pt {

class Button;

struct LvlItems {
  Button* character = nullptr;
  GameObject* loock = nullptr;
};

}  // namespace pt
