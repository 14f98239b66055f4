#pragma once
// Asks the platform for the frame rate and switches slow motion on the "Slow Motion" button.
#include "platform/scene.h"

namespace pt {

class GameController : public Component {
 public:
  int targetFrameRate = 60;
  float slowMotion = 0.2f;  // time scale while slow motion is on

  void Awake() override;
  void Update() override;

 private:
  void ToggleSlowMotion();
};

}  // namespace pt
