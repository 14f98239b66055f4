#include "player/GameController.h"

#include "platform/data.h"
#include "platform/input.h"
#include "platform/time.h"

namespace pt {

void GameController::Awake() { Time::setTargetFrameRate(targetFrameRate); }

void GameController::Update() {
  if (CrossInput::GetButtonDown("Slow Motion")) ToggleSlowMotion();
}

void GameController::ToggleSlowMotion() {
  // Any scale but exactly 1 counts as slowed: one press brings an odd scale back to 1.
  Time::setTimeScale(Time::timeScale() == 1.0f ? slowMotion : 1.0f);
}

PT_COMPONENT(GameController) {
  t.field("targetFrameRate", &GameController::targetFrameRate);
  t.field("slowMotion", &GameController::slowMotion);
}

}  // namespace pt
