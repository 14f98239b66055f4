#pragma once
// The player world with its floor laid before each test, and a button tapped within a frame.
#include "PlayerWorld.h"

namespace pt {

class FloorWorld : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    Floor();
  }
  static void Press(const char* button) {
    CrossInput::SetButtonDown(button);
    CrossInput::SetButtonUp(button);
  }
};

}  // namespace pt
