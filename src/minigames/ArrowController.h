#pragma once
// One of the player's dance lanes: arrows spawn into it every 2 to 6 seconds while the match
// plays, and the lane's button (also a key or a gamepad button, through the virtual button named
// by `keyButton`) scores the arrow inside its hit zone.
#include <string>

#include "minigames/DanceLane.h"

namespace pt {

class Button;

class ArrowController : public DanceLane {
 public:
  Button* btn = nullptr;
  // The touch-joystick library's button that presses this lane ("Dance Left", ...); empty: none.
  std::string keyButton;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void TaskOnClick();
  // Hides the lane that started last.
  static void disable();
  static GameObject* lastStarted() { return thisObject; }
  static void ResetClassState() { thisObject = nullptr; }  // an app restart

 protected:
  // A child sees the arrow it let through: the lane shows its miss cloud, as for a press too early.
  void OnArrowMissed() override;

 private:
  static GameObject* thisObject;
};

}  // namespace pt
